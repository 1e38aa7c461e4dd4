// The pure parts of release verification: checksum lines, signatures against
// given keys, the download address rules, the daily rule and the archive reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/releases.h"
#include "update/policy.h"
#include "update/release.h"

namespace budgora::update {
namespace {

// 64 hex digits, the length of a SHA-256 digest of 32 bytes.
const std::string kHex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kName = "budgora_linux_amd64.tar.gz";

TEST(ChecksumFor, Lines) {
  struct Case {
    std::string list;
    std::string want;  // empty: no usable line
  };
  std::string upper = kHex;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Two spaces, a space with a star, or a tab may stand before the name, and an upper-case digest
  // comes back in lower case. The name must match in full and end the line, so " extra" and ".sig"
  // both fail. The digest needs 64 hex digits: substr(1) leaves 63, and the "z" case has the right
  // length but a wrong character.
  const Case cases[] = {
      {kHex + "  " + kName + "\n", kHex},
      {kHex + " *" + kName + "\n", kHex},
      {upper + "  " + kName, kHex},
      {kHex + "\t" + kName + "\r\n", kHex},
      {kHex + "  " + kName + " extra\n", ""},
      {kHex + "  other.tar.gz\n", ""},
      {kHex + "  " + kName + ".sig\n", ""},
      {kHex.substr(1) + "  " + kName + "\n", ""},
      {"z" + kHex.substr(1) + "  " + kName + "\n", ""},
      // A bad line for the name is passed over; a later good one counts.
      {"xyz  " + kName + "\n" + kHex + "  " + kName + "\n", kHex},
      {"", ""},
      {"\n\n\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    auto got = checksumFor(c.list, kName);
    if (c.want.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), "checksums.txt has no SHA-256 for " + kName);
    } else {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(Signatures, OnlyTheExactBytesByATrustedKey) {
  releasetest::KeyPair good, other;
  const std::string list = kHex + "  " + kName + "\n";
  // The key that did not sign comes first, so signedBy has to go on past a key that does not
  // match.
  std::vector<Key> keys = {Key(other.pk, other.pk + 32), Key(good.pk, good.pk + 32)};
  EXPECT_TRUE(signedBy(list, good.sign(list), keys));
  // White space around the signature is ignored, but one space added to the signed list, as in the
  // next check, breaks it.
  EXPECT_TRUE(signedBy(list, "  " + good.sign(list) + "\n", keys));
  EXPECT_FALSE(signedBy(list + " ", good.sign(list), keys));
  // Dropping four base64 characters removes three whole bytes, so the rest still decodes and is
  // refused for what it holds, not for its encoding.
  EXPECT_FALSE(signedBy(list, good.sign(list).substr(4), keys));
  EXPECT_FALSE(signedBy(list, "not base64!", keys));
  // The signature itself is good; it is refused because the signer's key is not in the list.
  EXPECT_FALSE(signedBy(list, good.sign(list), {Key(other.pk, other.pk + 32)}));
}

// Each test sets the variables it reads and clears them after.
class Env : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("BUDGORA_DOWNLOADS_URL");
    unsetenv("BUDGORA_RELEASE_PUBKEY");
  }
};

TEST_F(Env, TrustedKeys) {
  // Runs before the variable is set, so it counts the built-in key alone. This needs an
  // environment in which BUDGORA_RELEASE_PUBKEY is not already set.
  auto builtIn = trustedKeys(false);
  ASSERT_TRUE(builtIn) << builtIn.error().message();
  EXPECT_EQ(builtIn->size(), 1u);
  releasetest::KeyPair k;
  setenv("BUDGORA_RELEASE_PUBKEY", (" " + k.pub() + "\n").c_str(), 1);
  // An extra key without a localhost address is an error and is not quietly ignored.
  auto refused = trustedKeys(false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "BUDGORA_RELEASE_PUBKEY is only accepted with a localhost BUDGORA_DOWNLOADS_URL");
  // The same value is accepted once the argument is true, with its leading space and newline
  // trimmed. The key is added to the built-in one and does not replace it, hence a size of 2.
  auto both = trustedKeys(true);
  ASSERT_TRUE(both) << both.error().message();
  EXPECT_EQ(both->size(), 2u);
  // Valid base64, but it decodes to only three bytes, too short for a key of 32.
  setenv("BUDGORA_RELEASE_PUBKEY", "AAAA", 1);
  auto bad = trustedKeys(true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid release public key \"AAAA\"");
}

TEST_F(Env, BaseURL) {
  struct Case {
    std::string value;
    std::string url;  // empty: refused with `err`
    bool loopback = false;
    std::string err = "";
  };
  const std::string https = "must use https (http is only allowed for localhost)";
  const Case cases[] = {
      {"", std::string(defaultBaseURL()), false},
      {"https://mirror.example.com/", "https://mirror.example.com", false},
      {" https://u:p@mirror.example.com/rel// ", "https://mirror.example.com/rel", false},
      {"http://localhost:8080", "http://localhost:8080", true},
      {"http://LOCALHOST:8080", "http://localhost:8080", true},
      {"http://127.0.0.9:1", "http://127.0.0.9:1", true},
      {"http://[::1]:9", "http://[::1]:9", true},
      {"http://example.com", "", false, "BUDGORA_DOWNLOADS_URL \"http://example.com\" " + https},
      {"http://128.0.0.1", "", false, "BUDGORA_DOWNLOADS_URL \"http://128.0.0.1\" " + https},
      {"ftp://localhost", "", false, "BUDGORA_DOWNLOADS_URL \"ftp://localhost\" " + https},
      {"https://example.com/?a=1", "", false,
       "invalid BUDGORA_DOWNLOADS_URL \"https://example.com/?a=1\""},
      {"https://example.com/#x", "", false,
       "invalid BUDGORA_DOWNLOADS_URL \"https://example.com/#x\""},
      {"not a url", "", false, "invalid BUDGORA_DOWNLOADS_URL \"not a url\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("BUDGORA_DOWNLOADS_URL", c.value.c_str(), 1);
    auto b = baseURL();
    if (c.url.empty()) {
      ASSERT_FALSE(b);
      EXPECT_EQ(b.error().message(), c.err);
    } else {
      ASSERT_TRUE(b) << b.error().message();
      EXPECT_EQ(b->url, c.url);
      EXPECT_EQ(b->loopbackHTTP, c.loopback);
    }
  }
}

TEST(CheckDue, OnceADayAndAfterTheClockWentBack) {
  using std::chrono::hours, std::chrono::minutes;
  // Read once and passed to each call, so the differences below are exact and the 24-hour case
  // sits right on the limit.
  const SysTime now = std::chrono::system_clock::now();
  // A default SysTime is the epoch, so a time that was never set counts as long past.
  EXPECT_TRUE(checkDue(SysTime{}, now));
  EXPECT_FALSE(checkDue(now - hours(23), now));
  EXPECT_TRUE(checkDue(now - hours(24), now));
  // A last check in the future means the clock was set back. 59 minutes ahead is tolerated, while
  // two hours ahead makes a check due; otherwise a wrong clock could put off checks for a long
  // time.
  EXPECT_FALSE(checkDue(now + minutes(59), now));
  EXPECT_TRUE(checkDue(now + hours(2), now));
}

TEST(Extract, TheTopLevelProgramOnly) {
  using releasetest::Entry;
  char tmpl[] = "/tmp/budgora-extract-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  struct Case {
    std::vector<Entry> entries;
    std::string want;  // empty: "no budgora in the archive"
  };
  // A leading "./" is accepted, but "sub/" and "../" are not. An entry that has the right name but
  // is a symlink is passed over, and the search goes on to the regular file after it.
  const Case cases[] = {
      {{Entry::file("./budgora", "prog")}, "prog"},
      {{Entry::file("README", "x"), Entry::file("budgora", "second")}, "second"},
      {{Entry::symlink("budgora", "x"), Entry::file("budgora", "real")}, "real"},
      {{Entry::file("sub/budgora", "x")}, ""},
      {{Entry::file("../budgora", "x")}, ""},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    // The counter gives each case an archive of its own and is raised only after the trace above
    // has used it.
    auto path = dir / ("a" + std::to_string(i++) + ".tar.gz");
    releasetest::writeTarGz(path, c.entries);
    auto p = extract(path, false);
    if (c.want.empty()) {
      ASSERT_FALSE(p);
      EXPECT_EQ(p.error().message(), "no budgora in the archive");
      continue;
    }
    ASSERT_TRUE(p) << p.error().message();
    // Larger than the longest content used here, "second", so a single read is enough.
    char buf[64];
    auto n = (*p)->read(buf, sizeof buf);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, *n), c.want);
  }
  auto missing = extract(dir / "none.tar.gz", false);
  EXPECT_FALSE(missing);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace budgora::update

namespace budgora::update {
namespace {

// Whether the process is gone (or only waits to be reaped by whoever
// inherited it).
bool gone(pid_t pid) {
  // The line starts with the pid, the command name in parentheses and the state letter. In "123
  // (sleep) S" the closing parenthesis is at index 10 and the state at 12, hence close + 2.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The command name may itself contain a parenthesis, so the last one on the line is the one that
  // ends it.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

// A candidate that leaves a child behind (here one that keeps the output
// open) is checked as soon as it has ended, and what it started ends with it.
TEST(CheckRuns, NothingTheCandidateStartedOutlivesTheCheck) {
  // The pid in the name keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("check-runs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path program = dir / "candidate", pidFile = dir / "child";
  {
    // The block closes the file before it is run; the system refuses to execute a file that is
    // still open for writing.
    std::ofstream f(program);
    // The background sleep inherits the script's output, so a reader waiting for the output to
    // close would hang for up to 1000 seconds. The script records the child's pid before it prints
    // the version.
    f << "#!/bin/sh\nsleep 1000 &\necho $! > '" << pidFile.string()
      << "'\necho '{\"version\": \"9.9.9\"}'\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  auto r = checkRuns(Context::background(), program, "9.9.9");
  EXPECT_TRUE(r) << r.error().message();
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  // Must stop the test here: a pid of 0 would make the kill below signal the test's own process
  // group.
  ASSERT_GT(child, 0);
  // A killed process may take a moment to disappear, so its state is polled every 10 milliseconds
  // for up to 10 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gone(child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone(child)) << "the candidate's child " << child << " is still running";
  // Reached with a live child only when the check above has failed; it keeps the sleep from
  // outlasting the test.
  if (!gone(child)) ::kill(child, SIGKILL);
  std::filesystem::remove_all(dir);
}

}  // namespace budgora::update
