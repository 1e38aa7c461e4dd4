// Help and the guide as a person at a colour terminal sees them, next to what
// a pipe gets from the same commands.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/harness.h"
#include "jsonx/jsonx.h"
#include "support/pty.h"
#include "ui/ui.h"

namespace budgora {
namespace {

testpty::Outcome atTerminal(std::vector<std::string> args) {
  // Static, so the two directories are made on the first call, shared by the later ones and
  // removed when the test program exits.
  static e2e::TempDir home("budgora-e2e-home"), config("budgora-e2e-config");
  testpty::Options o;
  o.argv = {e2e::binary()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.inheritEnv = false;
  o.env = e2e::baseEnv(home.path().string(), config.path().string());
  o.env.push_back("TERM=xterm-256color");
  auto r = testpty::Run(o);
  EXPECT_TRUE(r.has_value()) << r.error();
  // A run that could not start has already been recorded as a failure above; the default Outcome
  // lets the calling test go on and report its other checks.
  return r.value_or(testpty::Outcome{});
}

std::ostringstream sink;
// Expected texts are rendered through the same ui code with colour on, so the tests compare
// styling without spelling out escape codes.
const ui::Term t = ui::NewWithColor(sink, true);

TEST(HelpStyled, RootAtATerminalAndThroughAPipe) {
  auto styled = atTerminal({"--help"});
  EXPECT_EQ(styled.exitCode, 0);
  const std::string& s = styled.output;
  EXPECT_NE(s.find(t.AccentBold("budgora") + " " + t.Dim("dev")), std::string::npos) << s;
  for (const char* title : {"Your money", "Assistant and agents", "Account", "This CLI"})
    EXPECT_NE(s.find(t.Bold(title)), std::string::npos) << title;
  EXPECT_NE(s.find(t.Dim("New here? Sign in with ") + t.Accent("budgora login")),
            std::string::npos);

  auto plain = e2e::run({"--help"});
  EXPECT_EQ(plain.code, 0);
  // Each terminal styling sequence starts with the escape byte, so its absence shows that the
  // piped help is plain.
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  EXPECT_NE(plain.out.find("\nYour money:\n"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("New here?"), std::string::npos);

  auto sub = atTerminal({"expenses", "list", "--help"});
  EXPECT_EQ(sub.exitCode, 0);
  EXPECT_NE(sub.output.find(t.AccentBold("budgora expenses list")), std::string::npos)
      << sub.output;
  EXPECT_NE(sub.output.find(t.Bold("Global flags")), std::string::npos);
  // The sign-in hint belongs to the root help at a terminal; neither the piped help above nor a
  // subcommand's help has it.
  EXPECT_EQ(sub.output.find("New here?"), std::string::npos);
  // NO_COLOR keeps the parser's help even at a terminal.
  static e2e::TempDir home("budgora-e2e-home"), config("budgora-e2e-config");
  testpty::Options o;
  o.argv = {e2e::binary(), "help", "expenses"};
  o.inheritEnv = false;
  o.env = e2e::baseEnv(home.path().string(), config.path().string());
  o.env.push_back("TERM=xterm-256color");
  // TERM is the same as in atTerminal, so this entry is what turns the styling off.
  o.env.push_back("NO_COLOR=1");
  auto nc = testpty::Run(o);
  ASSERT_TRUE(nc.has_value()) << nc.error();
  EXPECT_EQ(nc->output.find('\x1b'), std::string::npos) << nc->output;
  EXPECT_NE(nc->output.find("Usage:"), std::string::npos);
}

TEST(HelpStyled, GuideToAFileAsJSONAndAtATerminal) {
  auto plain = e2e::run({"guide"});
  // The later comparisons use plain.out as the reference, so a failed run has to stop the test
  // here.
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  auto json = e2e::run({"guide", "--json"});
  ASSERT_EQ(json.code, 0);
  auto doc = jsonx::Decode(json.out);
  ASSERT_TRUE(doc) << json.out;
  // The decoded "guide" field must match the piped text byte for byte, final line break included.
  EXPECT_EQ(jsonx::Str(*doc, "guide"), plain.out);
  EXPECT_TRUE(json.out.starts_with("{\n  \"guide\": \"Budgora CLI: guide for AI agents"))
      << json.out.substr(0, 80);

  auto styled = atTerminal({"guide"});
  EXPECT_EQ(styled.exitCode, 0);
  std::string rule;
  // The title below is 44 characters long and the rule matches its width. The character takes
  // three bytes in UTF-8, so it is appended as a string, giving 132 bytes.
  for (int i = 0; i < 44; ++i) rule += "─";
  EXPECT_TRUE(styled.output.starts_with(
      t.AccentBold("Budgora CLI: guide for AI agents and scripts") + "\n" + t.Dim(rule) + "\n"))
      << styled.output.substr(0, 200);
  EXPECT_NE(styled.output.find(t.Bold("Exit codes")), std::string::npos);
  EXPECT_NE(styled.output.find("  " + t.Yellow("3")), std::string::npos);

  // A surplus argument is a usage error: code 2, with nothing of the guide on standard output.
  auto extra = e2e::run({"guide", "now"});
  EXPECT_EQ(extra.code, 2);
  EXPECT_EQ(extra.out, "");
}

}  // namespace
}  // namespace budgora
