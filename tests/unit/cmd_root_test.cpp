/*
 * Checks how the program reports a failure and how its root command is put together. The first
 * tests take raw arguments and plain errors and look at the JSON request and the usage record made
 * from them; the middle ones send records through report(), which builds a root, sets the static
 * interrupt flag for one call and captures both streams. The last ones compare the root, its help
 * text and the tables of top-level commands with the commands those tables make.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cli/completion.h"
#include "cmd/root.h"
#include "jsonx/jsonx.h"
#include "support/hostile.h"

using namespace budgora;
using namespace budgora::cmd;

// A word before the flag does not stop the search but the separator does: {"a", "--json", "--"}
// gives true and {"--", "--json"} gives false.
TEST(JsonRequested, OnlyExactFormsBeforeTheSeparator) {
  struct Case {
    std::vector<std::string> args;
    bool want;
  } cases[] = {
      {{}, false},
      {{"--json"}, true},
      {{"x", "--json=true"}, true},
      {{"--json=1"}, false},
      {{"--json=True"}, false},
      {{"--json=false"}, false},
      {{"--jsonx"}, false},
      {{"-json"}, false},
      {{"--", "--json"}, false},
      {{"a", "--json", "--"}, true},
  };
  for (const auto& k : cases) {
    // The first case has no words, so the label must not index args[0] there.
    EXPECT_EQ(jsonRequested(k.args), k.want) << (k.args.empty() ? "" : k.args[0]);
  }
}

TEST(RecordFor, ParserErrorsBecomeUsageRecords) {
  output::Error rec = recordFor(Err("unknown command \"x\" for \"budgora\""));
  EXPECT_EQ(rec.Code, 2);
  EXPECT_EQ(rec.Msg, "unknown command \"x\" for \"budgora\" (see `budgora --help`)");
  EXPECT_EQ(rec.Hint, "fix the command line");

  // Unlike the unknown command above, this text gets no pointer to --help added.
  rec = recordFor(Err("required flag \"x\" not set"));
  EXPECT_EQ(rec.Code, 2);
  EXPECT_EQ(rec.Msg, "required flag \"x\" not set");

  output::Error own;
  own.Code = 4;
  own.Msg = "slow down";
  own.RetryAfter = 30;
  // An error that already carries a record keeps its own code, text and wait, so 4 does not turn
  // into the usage code 2.
  rec = recordFor(output::asErr(own));
  EXPECT_EQ(rec.Code, 4);
  EXPECT_EQ(rec.Msg, "slow down");
  EXPECT_EQ(rec.RetryAfter, 30);
}

namespace {

struct Printed {
  int code;
  std::string out, err;
};

Printed report(const output::Error& rec, std::vector<std::string> args, bool interrupted,
               bool jsonSwitch = false) {
  auto root = NewRoot("dev");
  // This is the parsed switch, apart from a --json found in the raw words of args; the tests below
  // show that either one brings the document.
  root->globals().json = jsonSwitch;
  std::ostringstream out, err;
  Context::setInterruptedForTest(interrupted);
  int code = reportFailure(*root, output::asErr(rec), args, Context::interruptible(),
                           Streams{out, -1, err, -1});
  // The flag is static and outlives the call; left set, it would turn the next report into an
  // interruption.
  Context::setInterruptedForTest(false);
  return {code, out.str(), err.str()};
}

output::Error record(int code, std::string msg, bool silent = false) {
  output::Error r;
  r.Code = code;
  r.Msg = std::move(msg);
  // A fixed hint lets a test see whether it reached the document or was dropped.
  r.Hint = "try again";
  r.Silent = silent;
  return r;
}

}  // namespace

TEST(ReportFailure, OneFoldedLineOnStderrAndTheDocumentWhenAsked) {
  Printed p = report(record(1, "the service said no.\n  Twice\tover."), {"--json"}, false);
  EXPECT_EQ(p.code, 1);
  // A run of whitespace becomes one space: the newline with its two spaces, and the tab. The
  // document checked next keeps them as escapes.
  EXPECT_EQ(p.err, "budgora: the service said no. Twice over.\n");
  EXPECT_NE(p.out.find("\"message\": \"the service said no.\\n  Twice\\tover.\""),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("\"hint\": \"try again\""), std::string::npos);

  // No words are passed here, so the document can come from the parsed switch alone.
  p = report(record(3, "log in first"), {}, false, /*jsonSwitch=*/true);
  EXPECT_EQ(p.code, 3);
  EXPECT_NE(p.out.find("\"code\": \"login_required\""), std::string::npos);

  p = report(record(3, "log in first"), {}, false);
  EXPECT_EQ(p.out, "");
}

TEST(ReportFailure, InterruptWinsExceptOverSilentRecords) {
  // The interruption replaces code, text and hint: 1 becomes 5, "request failed" becomes
  // "interrupted" and "try again" becomes empty.
  Printed p = report(record(1, "request failed"), {"--json"}, true);
  EXPECT_EQ(p.code, 5);
  EXPECT_EQ(p.err, "budgora: interrupted\n");
  EXPECT_NE(p.out.find("\"hint\": \"\""), std::string::npos);
  EXPECT_NE(p.out.find("\"code\": \"unavailable\""), std::string::npos);

  p = report(record(1, "3 of 5 failed", /*silent=*/true), {"--json"}, true);
  EXPECT_EQ(p.code, 1);
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.out, "");
}

TEST(ReportFailure, SilentOrEmptyRecordsPrintNothing) {
  Printed p = report(record(1, "3 of 5 failed", /*silent=*/true), {"--json"}, false);
  EXPECT_EQ(p.code, 1);
  EXPECT_EQ(p.err + p.out, "");

  // An empty message silences the report as the Silent mark does, yet the code 4 is still
  // returned.
  p = report(record(4, ""), {"--json"}, false);
  EXPECT_EQ(p.code, 4);
  EXPECT_EQ(p.err + p.out, "");

  // A record that claims success still fails the run.
  p = report(record(0, "odd"), {}, false);
  EXPECT_EQ(p.code, 1);
}

// The service's message on the error line: one line, no control of its own;
// the JSON document keeps it exactly as it came.
TEST(ReportFailure, HostileMessagesStayOneCleanLine) {
  for (const auto& h : hostile::texts()) {
    Printed p = report(record(5, "down: " + h.text), {"--json"}, false);
    EXPECT_EQ(hostile::leak(p.err, hostile::Escapes::none), "") << h.name;
    EXPECT_TRUE(p.err.starts_with("budgora: down: ")) << h.name << ": " << p.err;
    // The first newline is also the last byte, so the message brought none of its own onto the
    // line.
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << h.name << ": " << p.err;
    // For texts marked json the document must decode to the message unchanged, which shows that
    // folding touches stderr alone.
    if (h.json) {
      auto doc = jsonx::Decode(p.out);
      ASSERT_TRUE(doc) << h.name;
      EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "down: " + h.text) << h.name;
    }
  }
  // Padding after a line break folds to one space too, and the multi-byte euro sign comes through
  // whole.
  Printed p = report(record(5, "Lunch\nAmount       \u20ac9.50"), {}, false);
  EXPECT_EQ(p.err, "budgora: Lunch Amount \u20ac9.50\n");
}

TEST(NewRoot, GlobalFlagsGroupsAndTheHiddenCompletionCommand) {
  auto root = NewRoot("0.3.0");
  EXPECT_EQ(root->globals().version, "0.3.0");
  EXPECT_EQ(root->shortHelp(), "Budgora from the terminal, for people and AI agents");
  // The size is asserted because the lines below index the groups.
  ASSERT_EQ(root->groups().size(), 4u);
  EXPECT_EQ(root->groups()[0].title, "Your money");
  EXPECT_EQ(root->groups()[1].title, "Assistant and agents");
  EXPECT_EQ(root->groups()[2].title, "Account");
  EXPECT_EQ(root->groups()[3].title, "This CLI");
  for (const char* f : {"api-url", "json", "quiet"}) {
    const Flag* flag = root->lookupFlag(f);
    ASSERT_NE(flag, nullptr) << f;
    EXPECT_TRUE(flag->persistent());
  }
  EXPECT_EQ(root->lookupFlag("quiet")->shorthandChar(), 'q');
  ASSERT_NE(root->findChild("help"), nullptr);
  EXPECT_EQ(root->findChild("help")->groupID(), "cli");
  Command* completion = root->findChild("completion");
  ASSERT_NE(completion, nullptr);
  // Hidden takes the command out of the help listing; findChild still reaches it and its shells.
  EXPECT_TRUE(completion->isHidden());
  for (const char* sh : {"bash", "zsh", "fish"}) EXPECT_NE(completion->findChild(sh), nullptr);
  EXPECT_EQ(root->lookupFlag("api-url")->help(),
            "Budgora server URL (env BUDGORA_API_URL; default https://api.budgora.com)");
}

TEST(NewRoot, LongHelpHasItsThreeParagraphs) {
  auto root = NewRoot("dev");
  const std::string& l = root->longHelpText();
  EXPECT_TRUE(l.starts_with(
      "Usage guide (read it first): `budgora guide` covers signing in, every command, calling "
      "the\nassistant's tools, running many things at once, results, exit codes and limits.\n\n"));
  EXPECT_TRUE(
      l.ends_with("\n\nExit codes: 0 ok · 1 failed · 2 usage · 3 login needed · 4 rate "
                  "limited · 5 network/server."));
  EXPECT_NE(l.find("`budgora login`"), std::string::npos);
}

// A run makes only the command its line names, found by the name and aliases
// the table declares: they must be the ones the command gives itself, or a
// line naming it would be an unknown command.
TEST(TopLevelCommands, EachDeclaresTheNameAndAliasesItIsMadeWith) {
  std::vector<TopLevel> every = topLevelCommands();
  // Both tables go into one list because their names and aliases share one set of words under the
  // root.
  for (TopLevel& t : builtinCommands()) every.push_back(std::move(t));
  std::set<std::string> seen;
  for (const TopLevel& t : every) {
    SCOPED_TRACE(t.name);
    ASSERT_NE(std::string_view(t.name), "");
    std::unique_ptr<Command> c = t.make();
    EXPECT_EQ(c->name(), t.name);
    EXPECT_EQ(c->aliasList(), t.aliases);
    std::vector<std::string> words = t.aliases;
    words.push_back(t.name);
    for (const std::string& word : words)
      EXPECT_TRUE(seen.insert(word).second) << word << " names two commands";
  }
  // Every one is still in the list that help and completion read.
  auto root = NewRoot("dev");
  for (const TopLevel& t : every) {
    Command* c = root->findChild(t.name);
    ASSERT_NE(c, nullptr) << t.name;
    EXPECT_EQ(c->groupID(), t.group);
    // The alias must give the same pointer as the name, not a second copy of the command.
    for (const std::string& a : t.aliases) EXPECT_EQ(root->findChild(a), c) << a;
  }
}
