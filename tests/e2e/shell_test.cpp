// The command shell as a caller sees it: exit codes, the error line on standard
// error, the JSON error document on standard output, help and completion.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "output/output.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using e2e::run;

namespace {

// The message without the "budgora: " prefix, because the two presentations wrap it differently:
// plain output puts the prefix in front, while the terminal test hands the bare text to
// Term::Fail.
const std::string kUnknown = "unknown command \"nosuch\" for \"budgora\" (see `budgora --help`)";

// Compared byte for byte, so key order, the two-space indent and the final newline all count. The
// message repeats kUnknown with its quotes escaped for JSON; change both together.
const std::string kUnknownDoc =
    "{\n"
    "  \"error\": {\n"
    "    \"code\": \"usage\",\n"
    "    \"exit_code\": 2,\n"
    "    \"hint\": \"fix the command line\",\n"
    "    \"message\": \"unknown command \\\"nosuch\\\" for \\\"budgora\\\" (see `budgora "
    "--help`)\"\n"
    "  },\n"
    "  \"ok\": false\n"
    "}\n";

}  // namespace

TEST(Shell, UsageFailuresOfTheRootCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    // Empty means that standard output must stay empty. The document appears when --json stands
    // before or after the bad command, but not when it follows "--", and not for "--json=1". The
    // error line on standard error is the same in all of these cases.
    std::string out;
  } cases[] = {
      {{}, "budgora: budgora needs a subcommand (see `budgora --help`)\n", ""},
      {{"nosuch"}, "budgora: " + kUnknown + "\n", ""},
      {{"--json", "nosuch"}, "budgora: " + kUnknown + "\n", kUnknownDoc},
      {{"nosuch", "--json"}, "budgora: " + kUnknown + "\n", kUnknownDoc},
      {{"nosuch", "--", "--json"}, "budgora: " + kUnknown + "\n", ""},
      {{"--json=1", "nosuch"}, "budgora: " + kUnknown + "\n", ""},
      {{"--quiet", "nosuch"}, "budgora: " + kUnknown + "\n", ""},
      {{"-q", "--json", "nosuch"}, "budgora: " + kUnknown + "\n", kUnknownDoc},
      {{"--nope"}, "budgora: unknown flag: --nope (see `budgora --help`)\n", ""},
      {{"completion"},
       "budgora: budgora completion needs a subcommand (see `budgora completion --help`)\n",
       ""},
      {{"completion", "tcsh"},
       "budgora: unknown command \"tcsh\" for \"budgora completion\" (see `budgora completion "
       "--help`)\n",
       ""},
      {{"help", "nosuch"}, "budgora: " + kUnknown + "\n", ""},
  };
  for (const auto& k : cases) {
    auto r = run(k.args);
    // Only a label for failure messages; the first case has no arguments, so args[0] would be out
    // of bounds there.
    std::string name = k.args.empty() ? "(none)" : k.args[0];
    EXPECT_EQ(r.code, 2) << name << "\n" << r.err;
    EXPECT_EQ(r.err, k.err) << name;
    EXPECT_EQ(r.out, k.out) << name;
    EXPECT_FALSE(r.timedOut);
  }
}

TEST(Shell, HelpPrintsPlainHelpAndSucceeds) {
  // This output is the reference: the other spellings of help below must match it byte for byte.
  auto flag = run({"--help"});
  EXPECT_EQ(flag.code, 0);
  EXPECT_EQ(flag.err, "");
  EXPECT_TRUE(flag.out.starts_with(
      "Usage guide (read it first): `budgora guide` covers signing in, every command, calling "
      "the\nassistant's tools, running many things at once, results, exit codes and limits.\n"))
      << flag.out;
  EXPECT_NE(flag.out.find("Exit codes: 0 ok · 1 failed · 2 usage · 3 login needed · 4 rate "
                          "limited · 5 network/server.\n"),
            std::string::npos);
  // The leading newline and the two spaces tie the match to the start of a list entry, so the word
  // "guide" in the opening sentence cannot satisfy it.
  EXPECT_NE(flag.out.find("\nThis CLI:\n  guide "), std::string::npos) << flag.out;
  EXPECT_NE(flag.out.find("\n  help "), std::string::npos) << flag.out;
  // __man and completion must not be listed in the root help, although completion can still be run
  // and has help of its own, as checked at the end of this test.
  EXPECT_EQ(flag.out.find("__man"), std::string::npos);
  EXPECT_EQ(flag.out.find("completion"), std::string::npos);
  EXPECT_EQ(flag.out.find('\x1b'), std::string::npos);

  // --json is among these on purpose: it must not turn help into a JSON document.
  for (auto args : std::vector<std::vector<std::string>>{{"help"}, {"-h"}, {"--json", "help"}}) {
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_EQ(r.out, flag.out) << args[0];
  }

  auto sub = run({"help", "completion", "bash"});
  EXPECT_EQ(sub.code, 0);
  EXPECT_NE(sub.out.find("Usage:\n  budgora completion bash [flags]\n"), std::string::npos)
      << sub.out;
  EXPECT_NE(sub.out.find("Global Flags:\n"), std::string::npos);
}

TEST(Shell, CompletionScriptsComeFromTheTree) {
  for (const char* sh : {"bash", "zsh", "fish"}) {
    auto r = run({"completion", sh});
    EXPECT_EQ(r.code, 0) << sh << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("'|help'"), std::string::npos) << sh;
    EXPECT_NE(r.out.find("--api-url"), std::string::npos) << sh;
  }
}

TEST(Shell, InputThatIsNeverReadDoesNotHang) {
  e2e::Options o;
  // 4 << 20 is 4 MiB, far more than the 64 KiB a Linux pipe holds by default, so the input cannot
  // simply sit in a pipe buffer while the command exits without reading it.
  o.stdinBytes = std::string(4 << 20, 'x');
  auto r = run({"nosuch"}, o);
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(r.timedOut);
}

namespace {

// Builds a run on a pseudo-terminal. The two directories are static, so they are made on the first
// call, shared by later ones and still exist when the returned options are used.
testpty::Options onTerminal(std::vector<std::string> args, std::vector<std::string> extraEnv) {
  static e2e::TempDir home("budgora-e2e-home"), config("budgora-e2e-config");
  testpty::Options o;
  o.argv = {e2e::binary()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  // The environment is built from scratch, so a NO_COLOR or TERM set in the shell that runs the
  // tests cannot change the result.
  o.inheritEnv = false;
  o.env = e2e::baseEnv(home.path().string(), config.path().string());
  o.env.push_back("TERM=xterm-256color");
  o.env.insert(o.env.end(), extraEnv.begin(), extraEnv.end());
  o.separateStdout = true;
  return o;
}

}  // namespace

TEST(Shell, ErrorLineIsColouredOnlyOnATerminal) {
  auto colour = testpty::Run(onTerminal({"--json", "nosuch"}, {}));
  ASSERT_TRUE(colour.has_value()) << colour.error();
  EXPECT_EQ(colour->exitCode, 2);
  std::ostringstream sink;
  ui::Term styled = ui::NewWithColor(sink, true);
  // The expected bytes come from the ui code itself with colour forced on. The next checks look
  // for the escape sequence and the mark, since a Fail that lost its styling would still equal
  // itself.
  EXPECT_EQ(colour->output, styled.Fail(kUnknown) + "\n");
  EXPECT_TRUE(colour->output.starts_with("\x1b[")) << colour->output;
  EXPECT_NE(colour->output.find("✗"), std::string::npos);
  EXPECT_EQ(colour->output.find("budgora: "), std::string::npos);
  // Standard output is a pipe here: the document stays plain.
  EXPECT_EQ(colour->stdoutBytes, kUnknownDoc);

  // NO_COLOR wins over the terminal: the line is then the same as the one written to a pipe,
  // prefix included.
  auto plain = testpty::Run(onTerminal({"nosuch"}, {"NO_COLOR=1"}));
  ASSERT_TRUE(plain.has_value()) << plain.error();
  EXPECT_EQ(plain->exitCode, 2);
  EXPECT_EQ(plain->output, "budgora: " + kUnknown + "\n");
}
