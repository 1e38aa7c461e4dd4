// The background check before a command, with a copy of a release build (the
// binary under test is never touched): at most one detached updater a day
// however many runs start at once, and the command's own output, error output
// and exit code the same as without the check.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/app_support.h"
#include "e2e/update_support.h"
#include "store/store.h"

namespace budgora::updatetest {
namespace {

constexpr std::string_view kStarted = "debug: started the background update check (pid ";

class Background : public Releases {
 protected:
  void SetUp() override {
    Releases::SetUp();
    installCopy("1.4.0");
    releasetest::publish(tree_, "1.4.0", archiveOf("unused"), key_);
  }

  e2e::Options opts(std::vector<std::string> more = {}) const {
    e2e::Options o;
    o.program = target().string();
    o.env = env(std::move(more));
    o.unsetEnv = {"BUDGORA_NO_AUTO_UPDATE"};
    o.configDir = config_.string();
    return o;
  }

  // How many of the runs started an updater; waits for that updater's last line.
  int started(const std::vector<e2e::Outcome>& runs) {
    int n = 0;
    for (const auto& r : runs) n += r.err.find(kStarted) != std::string::npos;
    if (n > 0) waitForLog("1.4.0 is the latest version");
    return n;
  }
  int startedBy(int count) {
    std::vector<e2e::Process> ps;
    for (int i = 0; i < count; ++i) {
      auto p = e2e::Process::Start({"expenses", "list"}, opts({"BUDGORA_CLI_DEBUG=1"}));
      EXPECT_TRUE(p.has_value());
      if (p) ps.push_back(std::move(*p));
    }
    std::vector<e2e::Outcome> out;
    for (auto& p : ps) out.push_back(p.Wait());
    for (const auto& r : out) EXPECT_EQ(r.code, 3) << r.err;  // no login here; the check ran anyway
    return started(out);
  }
  void waitForLog(std::string_view line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (releasetest::readFile(config_ / "update.log").find(line) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << releasetest::readFile(config_ / "update.log");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void lastCheckAgo(std::chrono::system_clock::duration d) {
    releasetest::writeFile(
        config_ / "update-state.json",
        "{\"last_check\": \"" + store::formatTime(std::chrono::system_clock::now() - d) + "\"}\n");
  }
};

TEST_F(Background, OneUpdaterADayForRunsStartedTogether) {
  EXPECT_EQ(startedBy(6), 1);
  EXPECT_EQ(sb_->requests("GET", "/cli/latest.txt").size(), 1u);
  EXPECT_EQ(startedBy(3), 0);

  using std::chrono::hours, std::chrono::minutes;
  struct Case {
    std::chrono::system_clock::duration ago;
    int started;
  };
  const Case cases[] = {{hours(23), 0}, {hours(24), 1}, {-minutes(30), 0}, {-hours(2), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::chrono::duration_cast<minutes>(c.ago).count());
    lastCheckAgo(c.ago);
    EXPECT_EQ(startedBy(1), c.started);
  }
}

TEST_F(Background, TheCommandPrintsAndEndsTheSameWithADueCheck) {
  auto t = sb_->issueTokens();
  ASSERT_TRUE(t) << t.error().message();
  apptest::writeLogin(config_, sb_->baseURL(), *t);
  ASSERT_TRUE(sb_->generate(5, 7));
  // The updater's question stays unanswered for a minute: the command must end
  // long before, so it cannot have waited for it or shared its output.
  sandbox::Fault slow;
  slow.path = "/cli/latest.txt";
  slow.delay = std::chrono::seconds(60);
  sb_->addFault(slow);

  const std::vector<std::string> extra = {"BUDGORA_API_URL=" + sb_->baseURL(),
                                          "BUDGORA_CLI_CREDENTIAL_STORE=file"};
  e2e::Options off = opts(extra);
  off.env.push_back("BUDGORA_NO_AUTO_UPDATE=1");
  off.unsetEnv.clear();
  auto without = e2e::run({"expenses", "list"}, off);
  ASSERT_EQ(without.code, 0) << without.err;
  EXPECT_FALSE(fs::exists(config_ / "update-state.json"));

  auto with = e2e::run({"expenses", "list"}, opts(extra));
  EXPECT_EQ(with.code, without.code);
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.err, without.err);
  EXPECT_TRUE(fs::exists(config_ / "update-state.json"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sb_->requests("GET", "/cli/latest.txt").empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the updater never asked";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(sb_->requests("GET", "/cli/latest.txt").at(0).status, 0) << "answered already";
}

TEST_F(Background, TheInstalledNoticeWaitsForATerminal) {
  releasetest::writeFile(config_ / "update-state.json",
                         "{\"installed\": \"1.4.0\", \"last_check\": \"" +
                             store::formatTime(std::chrono::system_clock::now()) + "\"}\n");
  auto r = e2e::run({"expenses", "list"}, opts());
  EXPECT_EQ(r.err.find("updated to"), std::string::npos) << r.err;
  EXPECT_NE(releasetest::readFile(config_ / "update-state.json").find("\"installed\": \"1.4.0\""),
            std::string::npos);
}

}  // namespace
}  // namespace budgora::updatetest
