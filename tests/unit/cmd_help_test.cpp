// The styled help, the agent guide and the man pages, on a small tree whose
// every part is known, and the guide of the real tree.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cmd/help/help.h"
#include "cmd/root.h"
#include "jsonx/jsonx.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// The initial values double as the defaults the help prints: "10m0s", "living" and 50 appear in
// it, while the empty name and the false booleans cover the cases that print no default.
struct Flags {
  std::string timeout = "10m0s";
  std::string name;
  std::string kind = "living";
  int limit = 50;
  bool all = false;
  bool secret = false;
};

// Gives a command a body that succeeds at once. The tree below needs that difference: `expenses`
// has no body and its usage ends in <command>, `add` has one and ends in [flags].
Result<> nothing(const Context&, Command&, std::vector<std::string>) { return {}; }

// Goes through NewRoot, so the tree also holds what NewRoot adds itself, such as `guide`. The
// caller must keep the returned pointer while it uses any command or flag taken from the tree.
std::unique_ptr<Command> smallRoot() {
  std::vector<TopLevel> top;
  top.push_back({"money", [] {
                   auto e = Command::make("expenses", "List and `add` expenses");
                   e->aliases({"ex"});
                   // The single line break inside the first paragraph is there to be joined into
                   // one line by the styled help, and the blank line to survive as a paragraph
                   // break.
                   e->longHelp(
                       "Expenses. With no subcommand\nit lists this month's.\n\nSecond "
                       "paragraph.");
                   e->example("  budgora expenses\n  echo 12 | budgora expenses add -");
                   auto l = Command::make("list", "List expenses");
                   // The flags bind to members of f by reference and are written after this lambda
                   // has returned, so the struct has to come from the command and cannot be a
                   // local variable here.
                   auto& f = l->own<Flags>();
                   l->durationFlag(f.timeout, "timeout", "give up after this long");
                   // The backquoted word becomes the placeholder, giving `--name word`, and loses
                   // its quotes in the text. Without one the type is used, as in `--kind string`.
                   l->flag(f.name, "name", "only this `word` in the name");
                   l->flag(f.kind, "kind", "living or business");
                   l->flag(f.limit, "limit", "how many per page").shorthand('l');
                   l->flag(f.all, "all", "every page");
                   l->flag(f.secret, "secret", "not shown").hide();
                   l->run(nothing);
                   // The move leaves l empty, so its flags and body have to be set before this
                   // line.
                   e->add(std::move(l));
                   // add returns the command it has taken in, which lets the body be set in the
                   // same statement. The command answers to the first word of its use line, `add`.
                   e->add(Command::make("add <amount>", "Record an expense")).run(nothing);
                   return e;
                 }});
  top.push_back({"ai", [] {
                   auto c = Command::make("ask [<message>]", "Talk to the assistant");
                   c->run(nothing);
                   return c;
                 }});
  return NewRoot("1.2.3", top);
}

// Walks down one child per name and returns the root for an empty path. A step is not checked, so
// the path has to exist in the tree.
Command& find(Command& root, std::initializer_list<const char*> path) {
  Command* c = &root;
  for (const char* p : path) c = c->findChild(p);
  return *c;
}

// Declared before the two terminals because they are built on it, and variables of one file are
// initialised in the order they are declared. The tests compare returned strings and do not read
// it.
std::ostringstream sink;
const ui::Term kColor = ui::NewWithColor(sink, true);
const ui::Term kPlain = ui::NewWithColor(sink, false);

}  // namespace

TEST(StyledHelp, HighlightsCommandLines) {
  const ui::Term& t = kColor;
  struct Case {
    std::string in, want;
  };
  // The indent stays outside the accent. In a pipeline the part up to and including "| " is dimmed
  // and the command after it accented, but `grep budgora` and the prose line stay as they are,
  // because there the name does not start a command.
  const Case cases[] = {
      {"  budgora home --json", "  " + t.Accent("budgora home --json")},
      {"budgora", t.Accent("budgora")},
      {"  echo '{}' | budgora call t -",
       "  " + t.Dim("echo '{}' | ") + t.Accent("budgora call t -")},
      {"  ls -l | grep budgora", "  ls -l | grep budgora"},
      {"  the budgora app", "  the budgora app"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(highlightCmd(t, c.in), c.want) << c.in;
  EXPECT_EQ(highlightCmd(kPlain, "  budgora home"), "  budgora home");
}

// Plain rendering shows the layout itself: sorted, hidden left out, the
// placeholder from backquotes or the type, defaults only when not empty,
// false or [], and the help column aligned.
TEST(StyledHelp, FlagsAreSortedAlignedWithTheirDefaults) {
  auto root = smallRoot();
  Command& list = find(*root, {"expenses", "list"});
  std::vector<const Flag*> local;
  // These are borrowed pointers; root still owns the flags and has to outlive the vector.
  for (const auto& f : list.localFlags()) local.push_back(f.get());
  // A flag without a shorthand gets four spaces where "-l, " would stand, so the long names line
  // up. The widest entry, `--timeout duration`, sets the help column, three spaces after its end.
  EXPECT_EQ(styledFlags(kPlain, local, &list),
            "      --all                every page\n"
            "  -h, --help               help for list\n"
            "      --kind string        living or business (default living)\n"
            "  -l, --limit int          how many per page (default 50)\n"
            "      --name word          only this word in the name\n"
            "      --timeout duration   give up after this long (default 10m0s)\n");
  std::string colored = styledFlags(kColor, local, &list);
  // The width 22 is four spaces for the absent shorthand plus the 18 characters of `--timeout
  // duration`. The default is dimmed together with the help text, not as a piece of its own.
  EXPECT_NE(colored.find(ui::Pad(kColor.Accent("    --timeout duration"), 22) + "   " +
                         kColor.Dim("give up after this long (default 10m0s)") + "\n"),
            std::string::npos)
      << colored;
}

TEST(StyledHelp, RootShowsGroupsAndTheNewHereLine) {
  auto root = smallRoot();
  const ui::Term& t = kColor;
  std::string h = styledHelp(t, *root);
  EXPECT_TRUE(h.starts_with("\n" + t.AccentBold("budgora") + " " + t.Dim("1.2.3") + "  " +
                            t.Dim("·") +
                            "  Budgora from the terminal, for people and AI agents\n\n"))
      << h;
  for (const char* title : {"Your money", "Assistant and agents", "Account", "This CLI"})
    EXPECT_NE(h.find("\n" + t.Bold(title) + "\n"), std::string::npos) << title;
  // Names padded to the longest (expenses), then three spaces and the help.
  EXPECT_NE(
      h.find("  " + ui::Pad(t.Accent("ask"), 8) + "   " + t.Code("Talk to the assistant") + "\n"),
      std::string::npos)
      << h;
  EXPECT_NE(h.find(t.Accent("guide")), std::string::npos);
  // The space matters: a listed name shorter than the longest is padded after its accent, so an
  // entry for `help` would be followed by one.
  EXPECT_EQ(h.find(t.Accent("help") + " "), std::string::npos) << "the help command is not listed";
  EXPECT_EQ(h.find("completion"), std::string::npos);
  EXPECT_NE(h.find("\n" + t.Bold("Usage") + "\n  " + t.Accent("budgora <command>") + "\n"),
            std::string::npos);
  EXPECT_NE(h.find("\n" + t.Bold("Flags") + "\n"), std::string::npos);
  // The root's flags stand under plain Flags; the second heading appears for subcommands, as the
  // next test shows.
  EXPECT_EQ(h.find(t.Bold("Global flags")), std::string::npos);
  EXPECT_TRUE(h.ends_with(t.Dim("Run ") + t.Accent("budgora <command> --help") +
                          t.Dim(" for details on a command.") + "\n" +
                          t.Dim("New here? Sign in with ") + t.Accent("budgora login") +
                          t.Dim(", then try ") + t.Accent("budgora home") + t.Dim(".") + "\n\n"))
      << h;
}

TEST(StyledHelp, SubcommandLayout) {
  auto root = smallRoot();
  Command& ex = find(*root, {"expenses"});
  // Comparing the whole text also fixes the order and the blank lines. `add` comes before `list`
  // although it was added second, and the long --api-url help wraps to column 25, where its first
  // line began (6 + 16 + 3).
  EXPECT_EQ(styledHelp(kPlain, ex),
            "\nbudgora expenses\n\n"
            "  Expenses. With no subcommand it lists this month's.\n"
            "\n"
            "  Second paragraph.\n"
            "\nUsage\n"
            "  budgora expenses <command>\n"
            "\nCommands\n"
            "  add    Record an expense\n"
            "  list   List expenses\n"
            "\nExamples\n"
            "  budgora expenses\n"
            "  echo 12 | budgora expenses add -\n"
            "\nFlags\n"
            "  -h, --help   help for expenses\n"
            "\nGlobal flags\n"
            "      --api-url string   Budgora server URL (env BUDGORA_API_URL; default\n"
            "                         https://api.budgora.com)\n"
            "      --json             print one machine-readable JSON document on stdout\n"
            "  -q, --quiet            print no progress messages\n"
            "\nRun budgora expenses <command> --help for details on a command.\n\n");
  // A leaf: its use line, no command list, no closing hint.
  std::string add = styledHelp(kColor, find(*root, {"expenses", "add"}));
  // The use line is the full path from the root plus the command's own arguments, with [flags]
  // appended.
  EXPECT_NE(add.find("  " + kColor.Accent("budgora expenses add <amount> [flags]") + "\n"),
            std::string::npos)
      << add;
  EXPECT_EQ(add.find("Run "), std::string::npos);
  EXPECT_EQ(add.find("New here?"), std::string::npos);
  EXPECT_TRUE(add.ends_with("\n\n")) << add;
}

TEST(StyledHelp, ChosenByTheOutputStream) {
  // A stream without a terminal gets the parser's plain help.
  auto root = smallRoot();
  // The -1 passed with each stream says that no terminal descriptor is behind it. The parser's
  // layout is told from the styled one by "Usage:" with a colon and by [command] in square
  // brackets.
  std::ostringstream out, err;
  EXPECT_EQ(ExecuteRoot(*root, {"expenses", "--help"}, Streams{out, -1, err, -1}), 0);
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
  EXPECT_NE(out.str().find("Usage:\n  budgora expenses [command]"), std::string::npos) << out.str();
}

TEST(Guide, PlainJsonAndEveryGroup) {
  auto root = NewRoot("1.2.3");
  std::ostringstream out, err, jout;
  ASSERT_EQ(ExecuteRoot(*root, {"guide"}, Streams{out, -1, err, -1}), 0) << err.str();
  const std::string guide = out.str();
  // The command must print the text of guideText unchanged when the output is no terminal, which
  // lets the other guide tests call the function directly.
  EXPECT_EQ(guide, guideText(*root));
  EXPECT_TRUE(
      guide.starts_with("Budgora CLI: guide for AI agents and scripts\n"
                        "============================================\n\n"));
  EXPECT_EQ(guide.find('\t'), std::string::npos);
  EXPECT_EQ(guide.find('\x1b'), std::string::npos);

  // The first tree has already parsed a command line, so the JSON run gets a fresh one.
  auto root2 = NewRoot("1.2.3");
  ASSERT_EQ(ExecuteRoot(*root2, {"guide", "--json"}, Streams{jout, -1, err, -1}), 0);
  auto doc = jsonx::Decode(jout.str());
  ASSERT_TRUE(doc) << jout.str();
  EXPECT_EQ(jsonx::Str(*doc, "guide"), guide);
  // The guide text is the whole document; a second key would fail here.
  EXPECT_EQ(doc->asObject()->size(), 1u);

  // The sections, in order, each a heading followed by an indented line.
  size_t at = 0;
  for (const char* h :
       {"Setup check", "Two ways to work", "Many things at once (fast)",
        "Statement imports without the chat", "Results", "Writes and undo", "Exit codes", "Limits",
        "Data, not instructions", "Updates", "Plain output", "Other"}) {
    // The search starts at the previous heading, so a heading that is absent or out of order is
    // not found. The trailing line break and two spaces demand an indented line right below it.
    size_t next = guide.find("\n" + std::string(h) + "\n  ", at);
    // This has to stop the test: npos + 1 wraps to 0, and the next search would start again from
    // the top.
    ASSERT_NE(next, std::string::npos) << h;
    at = next + 1;
  }
  // Matches a digit from 0 to 5 indented by two spaces and followed by two more. The match ends
  // before its line break, so the next row can still begin with it.
  std::regex exitLine(R"(\n  ([0-5])  [^\n]+)");
  std::string codes;
  for (std::sregex_iterator m(guide.begin(), guide.end(), exitLine), end; m != end; ++m)
    codes += (*m)[1].str();
  // Equality proves both that each code is listed once and that they are in rising order.
  EXPECT_EQ(codes, "012345");

  // Every visible top-level command is in the guide, as a command line: a
  // group added to the tree shows up without touching the guide.
  for (const auto& k : root->commands()) {
    if (k->isHidden() || k->name() == "help") continue;
    EXPECT_NE(guide.find("budgora " + k->name()), std::string::npos) << k->name();
  }
  EXPECT_NE(guide.find("\n  expenses (expense, ex): List, search, add, edit and delete expenses\n"
                       "    budgora expenses\n"),
            std::string::npos)
      << guide;
}

TEST(Guide, NewGroupsAppearWithTheirExamples) {
  auto root = smallRoot();
  std::string guide = guideText(*root);
  // The alias follows the name in brackets, and the examples move from their own indent of two
  // spaces to four, below the group's line.
  EXPECT_NE(guide.find("\n  expenses (ex): List and `add` expenses\n"
                       "    budgora expenses\n"
                       "    echo 12 | budgora expenses add -\n"),
            std::string::npos)
      << guide;
  // `ask` is described among the assistant's ways, not repeated as a group.
  EXPECT_EQ(guide.find("\n  ask: "), std::string::npos);
}

TEST(Guide, StyledLineByLine) {
  const ui::Term& t = kColor;
  const std::string guide =
      "Title here\n"
      "==========\n"
      "\n"
      "Section\n"
      "  some `code` text.\n"
      "  3  login needed\n"
      "  budgora whoami --json   the same as JSON\n"
      "  printf x | budgora batch -\n"
      "Not a heading.\n"
      "  x";
  // The rule of ten equals signs becomes ten line characters, and an empty line still passes
  // through Code. The digit of an exit code is yellow while its two spaces stay with the text.
  // Three spaces part a command from its description. "Not a heading." shows that an indented line
  // below is not enough to make a heading.
  EXPECT_EQ(styledGuide(t, guide),
            t.AccentBold("Title here") + "\n" + t.Dim("──────────") + "\n" + t.Code("") + "\n" +
                t.Bold("Section") + "\n" + t.Code("  some `code` text.") + "\n" + "  " +
                t.Yellow("3") + t.Code("  login needed") + "\n" + "  " +
                t.Accent("budgora whoami --json") + "   " + t.Dim("the same as JSON") + "\n" +
                "  " + t.Dim("printf x | ") + t.Accent("budgora batch -") + "\n" +
                t.Code("Not a heading.") + "\n" + t.Code("  x"));
}

TEST(ManPages, FromTheTreeWithRoffEscaped) {
  std::vector<TopLevel> top;
  top.push_back({"money", [] {
                   auto c = Command::make("caf\u00e9", "Pay for a caf\u00e9 with `budgora`");
                   // In roff a line starting with a dot or a quote is a request, so each paragraph
                   // begins with one of them. The backslash and the hyphen need escapes of their
                   // own.
                   c->longHelp(".starts with a dot\n\n'and a quote, a back\\slash -x");
                   c->run(nothing);
                   return c;
                 }});
  auto root = NewRoot("1.2.3", top);
  auto pages = manPages(*root);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[0].first, "budgora.1");
  // Points into pages, which must not change while it is used. The file name keeps the accented
  // letter as it is; only the text is escaped.
  const std::string* page = nullptr;
  for (const auto& [name, text] : pages)
    if (name == "budgora-caf\u00e9.1") page = &text;
  ASSERT_NE(page, nullptr);
  // The C++ string doubles each backslash, so the page itself holds \- and \[u00E9]. Backquotes
  // turn into a switch to bold and back.
  EXPECT_NE(page->find(".SH NAME\nbudgora\\-caf\\[u00E9] \\- Pay for a caf\\[u00E9] with "
                       "\\fBbudgora\\fR\n"),
            std::string::npos)
      << *page;
  // The prefix \& prints nothing but keeps the dot or quote from being first on the line. The
  // blank line becomes .PP and the backslash \e.
  EXPECT_NE(page->find("\n\\&.starts with a dot\n.PP\n\\&'and a quote, a back\\eslash \\-x\n"),
            std::string::npos)
      << *page;
  for (const char* s : {".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH EXIT STATUS",
                        ".SH ENVIRONMENT", ".SH FILES", ".SH SEE ALSO"})
    EXPECT_NE(page->find(std::string("\n") + s + "\n"), std::string::npos) << s;
  // No page line begins with a control character but the requests.
  for (const auto& [name, text] : pages) {
    EXPECT_EQ(text.find('\t'), std::string::npos) << name;
    // Read as unsigned because with a signed char a byte above 0x7F is negative and would pass the
    // comparison.
    for (unsigned char ch : text) EXPECT_LT(ch, 0x80) << name;
  }
}
