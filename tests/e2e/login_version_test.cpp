// `version` as a process: the plain line, the JSON document and the colour line.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/harness.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;

namespace {

// The harness turns background updates off; without that a "dev" build is
// still never updated, and says why.
struct Case {
  std::vector<std::string> unset;
  std::string status;
};
const Case kCases[] = {
    {{}, "off: BUDGORA_NO_AUTO_UPDATE"},
    {{"BUDGORA_NO_AUTO_UPDATE"}, "off: dev build"},
};

}  // namespace

// The version the binary under test was built with ("dev" unless the build set one).
std::string builtVersion() {
  auto r = e2e::run({"version"});
  const std::string prefix = "budgora ";
  size_t end = r.out.find(" (");
  return r.out.starts_with(prefix) && end != std::string::npos
             ? r.out.substr(prefix.size(), end - prefix.size())
             : "";
}

TEST(Version, PlainAndJSON) {
  const std::string v = builtVersion();
  ASSERT_FALSE(v.empty());
  for (const auto& k : kCases) {
    if (!k.unset.empty() && v != "dev") continue;  // a release's status depends on where it is
    SCOPED_TRACE(k.status);
    e2e::Options o;
    o.unsetEnv = k.unset;
    auto plain = e2e::run({"version"}, o);
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "budgora " + v + " (linux/amd64)\n");
    EXPECT_EQ(plain.err, "");

    auto json = e2e::run({"version", "--json"}, o);
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\n"
              "  \"arch\": \"amd64\",\n"
              "  \"auto_update\": \"" +
                  k.status +
                  "\",\n"
                  "  \"os\": \"linux\",\n"
                  "  \"user_agent\": \"budgora-cli/" +
                  v + " (linux/amd64)\",\n" + "  \"version\": \"" + v + "\"\n}\n");
  }
  auto extra = e2e::run({"version", "now"});
  EXPECT_EQ(extra.code, 2);
  EXPECT_EQ(extra.out, "");
}

TEST(Version, ColourLineOnATerminal) {
  static e2e::TempDir home("budgora-e2e-home"), config("budgora-e2e-config");
  testpty::Options o;
  o.argv = {e2e::binary(), "version"};
  o.inheritEnv = false;
  o.env = e2e::baseEnv(home.path().string(), config.path().string());
  o.env.push_back("TERM=xterm-256color");
  auto r = testpty::Run(o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->exitCode, 0);
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  EXPECT_EQ(r->output, t.AccentBold("budgora") + " " + t.Bold(builtVersion()) +
                           t.Dim("  linux/amd64 · auto-update off: BUDGORA_NO_AUTO_UPDATE") + "\n");
}
