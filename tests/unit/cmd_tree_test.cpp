// The command tree end to end inside the process: a root built like the
// program's, with test commands shaped like the real groups, run through
// ExecuteRoot so that exit codes and both output streams are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "cmd/groups.h"
#include "cmd/root.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// What the test bodies recorded. All leaves of a Tree share one Seen, so command and args describe
// the latest run while runs adds up over all of them.
struct Seen {
  std::string command;  // path of the command whose body ran
  std::vector<std::string> args;
  int runs = 0;
};

// The values set here are the defaults the help prints, such as "(default 50)" for limit. A false,
// an empty string and an empty list print no default.
struct ListFlags {
  int limit = 50;
  bool all = false;
  std::string category;
  std::string cursor = "start";
  std::vector<std::string> tags;
  // Kept as text although the flag is a duration: "90s" on the line is stored as "90s".
  std::string timeout = "10m0s";
};

// The body holds a reference to seen, which must therefore outlive the command that runs it.
RunFn record(Seen& seen) {
  return [&seen](const Context&, Command& c, std::vector<std::string> args) -> Result<> {
    seen.command = c.path();
    seen.args = std::move(args);
    ++seen.runs;
    return {};
  };
}

// Without a check none is declared on the command, which leaves the choice to the tree's own
// wrapping; profile below depends on that.
std::unique_ptr<Command> leaf(std::string use, Seen& seen, ArgCheck check = nullptr) {
  auto c = Command::make(std::move(use), "a test command");
  if (check) c->args(std::move(check));
  c->run(record(seen));
  return c;
}

// The closures made here keep this, so a Tree must stay where it was built and not be copied or
// moved. The root is declared last and is destroyed first, while the members its commands refer to
// still exist.
struct Tree {
  Seen seen;
  // Null until the expenses command is made. A test may read it only after a run or a lookup that
  // names expenses.
  ListFlags* list = nullptr;
  // How often each top-level command was made.
  std::map<std::string, int> made;
  std::unique_ptr<Command> root;

  // A top-level command made only when the run asks for it, counted.
  void defer(std::vector<TopLevel>& top, const char* group, const char* name,
             std::vector<std::string> aliases, std::function<std::unique_ptr<Command>()> make) {
    // The name and aliases go into the table beside the maker, so a word can be matched without
    // making the command. The closure keeps name as a plain pointer, which works because the
    // callers pass literals.
    top.push_back({group,
                   [this, name, make] {
                     ++made[name];
                     return make();
                   },
                   name, std::move(aliases)});
  }

  Tree() {
    std::vector<TopLevel> top;
    defer(top, "money", "market", {}, [this] {
      // A group with no body of its own: naming it alone is a usage error.
      auto m = Command::make("market", "Find a market symbol");
      m->add(leaf("search <query>", seen, exactly(1)));
      m->add(leaf("quote <symbol> [currency]", seen, between(1, 2)));
      return m;
    });
    defer(top, "money", "expenses", {"expense", "ex"}, [this] {
      auto e = Command::make("expenses", "List, search, add, edit and delete");
      // The same aliases as in the table entry. The table's find the command before it exists,
      // these are what its help prints.
      e->aliases({"expense", "ex"});
      auto l = leaf("list", seen, noArgs());
      // The command owns the flag values and list points into them. Adding the command to its
      // parent moves the unique_ptr and not the object, so the pointer stays good.
      list = &l->own<ListFlags>();
      l->flag(list->limit, "limit", "how many per page");
      l->flag(list->all, "all", "every page");
      // The backquoted word becomes the value's label in the help: "--category name      only this
      // name".
      l->flag(list->category, "category", "only this `name`");
      l->flag(list->cursor, "cursor", "where to go on");
      // A list flag collects one entry for each time it is given.
      l->flag(list->tags, "tag", "only with this tag (repeat for more)");
      l->durationFlag(list->timeout, "timeout", "give up after this long");
      e->add(std::move(l));
      e->add(leaf("edit <id>", seen, exactly(1)));
      return e;
    });
    defer(top, "money", "undo", {},
          [this] { return leaf("undo <batch_id>...", seen, atLeast(1)); });
    // Made with the root: a command without a declared name.
    top.push_back({"money", [this] {
                     // Has both a body and a subcommand and declares no argument check, the one
                     // such command in this tree.
                     auto p = leaf("profile [section]", seen);
                     p->add(leaf("show", seen, noArgs()));
                     return p;
                   }});
    defer(top, "ai", "tools", {}, [this] { return leaf("tools [<name>]", seen, atMost(1)); });
    defer(top, "cli", "version", {}, [this] { return leaf("version", seen, noArgs()); });
    // Hidden and without a group: it must stay out of the help text, yet it is made whenever the
    // whole list is read.
    defer(top, "", "__self-update", {}, [this] {
      auto h = leaf("__self-update", seen, noArgs());
      h->hidden();
      return h;
    });
    root = NewRoot("1.2.3", top);
  }
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Takes the tree from the caller, who can then look at seen, list and made. Nothing is reset
// between two runs on one tree.
Outcome run(Tree& t, std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = ExecuteRoot(*t.root, args, Streams{out, -1, err, -1});
  return {code, out.str(), err.str()};
}

// For tests that need just the code and the text; the tree is gone once this returns.
Outcome run(std::vector<std::string> args) {
  Tree t;
  return run(t, std::move(args));
}

}  // namespace

TEST(ArgChecks, FailureTextsNameTheCountsGiven) {
  Command c("tools", "");
  // The cases point at these vectors, so they have to be declared first and live as long as the
  // loop.
  std::vector<std::string> none, one{"a"}, three{"a", "b", "c"};
  struct Case {
    ArgCheck check;
    const std::vector<std::string>* args;
    std::string want;  // empty: passes
  } cases[] = {
      {noArgs(), &none, ""},
      {noArgs(), &three, "unknown command \"a\" for \"tools\""},
      {exactly(1), &one, ""},
      {exactly(1), &three, "accepts 1 arg(s), received 3"},
      {exactly(2), &none, "accepts 2 arg(s), received 0"},
      {atLeast(1), &one, ""},
      {atLeast(1), &none, "requires at least 1 arg(s), only received 0"},
      {atMost(1), &none, ""},
      {atMost(1), &three, "accepts at most 1 arg(s), received 3"},
      {between(1, 2), &one, ""},
      {between(1, 2), &none, "accepts between 1 and 2 arg(s), received 0"},
      {between(1, 2), &three, "accepts between 1 and 2 arg(s), received 3"},
  };
  for (const auto& k : cases) {
    auto r = k.check(c, *k.args);
    if (k.want.empty()) {
      // The streamed message is evaluated only when the expectation fails, which is the one time r
      // holds an error.
      EXPECT_TRUE(r.has_value()) << r.error().message();
    } else {
      ASSERT_FALSE(r.has_value()) << k.want;
      EXPECT_EQ(r.error().message(), k.want);
    }
  }
}

TEST(Walk, VisitsParentsFirstAndSortsEachListByName) {
  Command root("r", "");
  // Names are added in reverse, b before a and z before y, so an order of adding would show in the
  // result.
  Command& b = root.add(Command::make("b"));
  b.add(Command::make("z"));
  b.add(Command::make("y"));
  root.add(Command::make("a"));
  std::vector<std::string> order;
  walk(root, [&](Command& c) { order.push_back(c.path()); });
  EXPECT_EQ(order, (std::vector<std::string>{"r", "r a", "r b", "r b y", "r b z"}));
  // The list itself is in name order too, not just the walk: "a" was added last and stands in
  // front.
  EXPECT_EQ(root.commands().front()->name(), "a");
}

// The pointer to --help names the deepest command reached, by its full name even when an alias was
// typed: "ex lst" is reported for "budgora expenses". Where a command takes no arguments, a
// surplus word reads as an unknown command, while the counting checks report how many they
// received.
TEST(WrapArgs, UsageErrorsOfTheTree) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "budgora needs a subcommand (see `budgora --help`)"},
      {{"market"}, "budgora market needs a subcommand (see `budgora market --help`)"},
      {{"nosuch"}, "unknown command \"nosuch\" for \"budgora\" (see `budgora --help`)"},
      {{"market", "nosuch"},
       "unknown command \"nosuch\" for \"budgora market\" (see `budgora market --help`)"},
      {{"ex", "lst"},
       "unknown command \"lst\" for \"budgora expenses\" (see `budgora expenses --help`)"},
      {{"market", "search"}, "accepts 1 arg(s), received 0 (see `budgora market search --help`)"},
      {{"market", "quote", "a", "b", "c"},
       "accepts between 1 and 2 arg(s), received 3 (see `budgora market quote --help`)"},
      {{"undo"}, "requires at least 1 arg(s), only received 0 (see `budgora undo --help`)"},
      {{"tools", "a", "b"}, "accepts at most 1 arg(s), received 2 (see `budgora tools --help`)"},
      {{"version", "x"},
       "unknown command \"x\" for \"budgora version\" (see `budgora version --help`)"},
      {{"expenses", "list", "extra"},
       "unknown command \"extra\" for \"budgora expenses list\" (see `budgora expenses list "
       "--help`)"},
  };
  for (const auto& k : cases) {
    Outcome o = run(k.args);
    EXPECT_EQ(o.code, 2) << k.err;
    EXPECT_EQ(o.err, "budgora: " + k.err + "\n");
    EXPECT_EQ(o.out, "");
  }
}

// On a group, a flag it does not know before any word is the fault, not the
// word after it (which may well be that flag's value); a word that comes
// first is still the unknown command.
TEST(WrapArgs, GroupsNameAnUnknownFlagThatComesBeforeTheWord) {
  // "--limt 5" could be a flag with its value or a flag and a word, and the group cannot tell, so
  // the flag is named and 5 is not. With "expenses list" the word is known, and the fault is
  // reported by list itself.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"expenses", "--limt", "5"}, "unknown flag: --limt (see `budgora expenses --help`)"},
      {{"expenses", "--limt=5", "x"}, "unknown flag: --limt (see `budgora expenses --help`)"},
      {{"ex", "-z", "5"}, "unknown shorthand flag: 'z' in -z (see `budgora expenses --help`)"},
      {{"--limt", "5"}, "unknown flag: --limt (see `budgora --help`)"},
      {{"market", "--limt", "5"}, "unknown flag: --limt (see `budgora market --help`)"},
      {{"expenses", "lst", "--limt", "5"},
       "unknown command \"lst\" for \"budgora expenses\" (see `budgora expenses --help`)"},
      {{"expenses", "list", "--limt", "5"},
       "unknown flag: --limt (see `budgora expenses list --help`)"},
  };
  for (const auto& k : cases) {
    Tree t;
    Outcome o = run(t, k.args);
    EXPECT_EQ(o.code, 2) << k.err;
    EXPECT_EQ(o.err, "budgora: " + k.err + "\n");
    // The right error text is not enough; no body may have run before the fault was found.
    EXPECT_EQ(t.seen.runs, 0) << k.err;
  }
}

// Words and flag values reach the body as typed: a bracketed or comma-holding
// word is not a list, whatever the argument check.
TEST(Execute, WordsAndValuesAreNeverSplitOrUnwrapped) {
  for (const char* word : {"[a,b,c]", "[]", "[x]", "a,b", "[\"q\",1]", "{\"k\":[1,2]}"}) {
    Tree t;
    // The separator itself is dropped, and the words on both sides of it arrive in order.
    Outcome o = run(t, {"undo", word, "--", word});
    EXPECT_EQ(o.code, 0) << word << o.err;
    EXPECT_EQ(t.seen.args, (std::vector<std::string>{word, word})) << word;

    o = run(t, {"market", "search", word});
    EXPECT_EQ(o.code, 0) << word << o.err;
    EXPECT_EQ(t.seen.args, (std::vector<std::string>{word}));

    // Both ways of giving a value are covered, a separate word and one joined by "=". A tag "a,b"
    // given twice must make two entries, not four.
    o = run(t, {"expenses", "list", "--category", word, "--tag", word, "--tag=" + std::string(word),
                "--cursor=" + std::string(word)});
    EXPECT_EQ(o.code, 0) << word << o.err;
    EXPECT_EQ(t.list->category, word);
    EXPECT_EQ(t.list->cursor, word);
    EXPECT_EQ(t.list->tags, (std::vector<std::string>{word, word}));
  }
}

TEST(WrapArgs, CommandsWithABodyAndSubcommandsTakeArgumentsWhenNoCheckIsDeclared) {
  Tree t;
  // "goals" names no subcommand, so it becomes an argument of profile. "show" further down does
  // name one and goes to that command instead.
  Outcome o = run(t, {"profile", "goals", "more"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(t.seen.command, "budgora profile");
  EXPECT_EQ(t.seen.args, (std::vector<std::string>{"goals", "more"}));

  o = run(t, {"profile", "show"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(t.seen.command, "budgora profile show");
}

TEST(Execute, JsonDocumentOnlyWhenAskedFor) {
  // Keys come out in name order at both levels: error before ok, and code, exit_code, hint,
  // message inside.
  const std::string doc =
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
  struct Case {
    std::vector<std::string> args;
    bool json;
  } cases[] = {
      {{"--json", "nosuch"}, true},        {{"nosuch", "--json"}, true},
      {{"--json=true", "nosuch"}, true},   {{"--json=1", "nosuch"}, false},
      {{"nosuch", "--", "--json"}, false}, {{"-q", "nosuch"}, false},
  };
  for (const auto& k : cases) {
    Outcome o = run(k.args);
    EXPECT_EQ(o.code, 2);
    // The line on stderr is the same with or without the document.
    EXPECT_EQ(o.err,
              "budgora: unknown command \"nosuch\" for \"budgora\" (see `budgora --help`)\n");
    EXPECT_EQ(o.out, k.json ? doc : "") << k.args[0];
  }
}

TEST(Execute, FlagErrorsAreUsageErrorsAndAssignNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"expenses", "list", "--nope"}, "unknown flag: --nope"},
      {{"expenses", "list", "-z"}, "unknown shorthand flag: 'z' in -z"},
      {{"expenses", "list", "--limit", "5", "--limit", "abc"},
       "invalid argument \"abc\" for \"--limit\" flag: not a whole number"},
      {{"expenses", "list", "--limit", "99999999999"},
       "invalid argument \"99999999999\" for \"--limit\" flag: not a whole number"},
      {{"expenses", "list", "--all=maybe"},
       "invalid argument \"maybe\" for \"--all\" flag: not a boolean (true or false)"},
      {{"expenses", "list", "--limit"}, "flag needs an argument: --limit"},
  };
  for (const auto& k : cases) {
    Tree t;
    Outcome o = run(t, k.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "budgora: " + k.err + " (see `budgora expenses list --help`)\n");
    EXPECT_EQ(t.seen.runs, 0);
    // In the case "--limit 5 --limit abc" the first value is good, yet limit must still be 50: one
    // bad flag keeps the earlier ones on the line from being stored.
    EXPECT_EQ(t.list->limit, 50);
    EXPECT_FALSE(t.list->all);
  }
}

TEST(Execute, FlagsAnywhereWithValuesAndChangedState) {
  Tree t;
  // Flags may stand before, between and after the command words, and --limit=7 belongs to list
  // although it comes ahead of that word. The last "ex" is the value of --api-url and not the
  // alias of expenses.
  Outcome o = run(t, {"--json", "ex", "--limit=7", "list", "--all", "--category=", "--tag", "a",
                      "-q", "--tag=b", "--timeout", "90s", "--api-url", "ex"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(t.seen.command, "budgora expenses list");
  EXPECT_TRUE(t.seen.args.empty());
  EXPECT_EQ(t.list->limit, 7);
  EXPECT_TRUE(t.list->all);
  EXPECT_EQ(t.list->category, "");
  EXPECT_EQ(t.list->cursor, "start");
  EXPECT_EQ(t.list->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.list->timeout, "90s");
  const Globals& g = t.root->globals();
  EXPECT_TRUE(g.json);
  EXPECT_TRUE(g.quiet);
  EXPECT_EQ(g.apiURL, "ex");

  Command* list = t.root->findChild("expenses")->findChild("list");
  // An empty value still counts as given, which is how "--category=" differs from leaving the flag
  // out.
  EXPECT_TRUE(list->changed("category"));
  EXPECT_TRUE(list->changed("limit"));
  // Asked on list, but the flag belongs to the root: changed also covers the global flags.
  EXPECT_TRUE(list->changed("json"));
  EXPECT_FALSE(list->changed("cursor"));
  // A name that is no flag answers false and is not an error.
  EXPECT_FALSE(list->changed("nosuch"));
}

TEST(Execute, PositionalsKeepTheirOrderAndDashesAfterTheSeparator) {
  Tree t;
  // "-12.50" is passed on as a word and not read as shorthand flags, so a negative amount needs no
  // separator. "-x" does need it, and --json between the words is still taken as a flag.
  Outcome o = run(t, {"undo", "b1", "--json", "-12.50", "--", "--all", "-x"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(t.seen.args, (std::vector<std::string>{"b1", "-12.50", "--all", "-x"}));
  EXPECT_TRUE(t.root->globals().json);
}

TEST(Execute, HelpFlagAndHelpCommandPrintTheCommandsHelp) {
  // Three ways to the same page: the flag at the end, the shorthand before the subcommand word,
  // and the help command with an alias in its path.
  for (auto args : std::vector<std::vector<std::string>>{
           {"expenses", "list", "--help"}, {"ex", "-h", "list"}, {"help", "expense", "list"}}) {
    Tree t;
    Outcome o = run(t, args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(t.seen.runs, 0);
    EXPECT_NE(o.out.find("Usage:\n  budgora expenses list [flags]\n"), std::string::npos) << o.out;
    // Flags are sorted by name, with help among them, and each section sets its own column width.
    EXPECT_NE(o.out.find("Flags:\n"
                         "      --all                every page\n"
                         "      --category name      only this name\n"
                         "      --cursor string      where to go on (default \"start\")\n"
                         "  -h, --help               help for list\n"
                         "      --limit int          how many per page (default 50)\n"
                         "      --tag strings        only with this tag (repeat for more)\n"
                         "      --timeout duration   give up after this long (default 10m0s)\n"
                         "\n"
                         "Global Flags:\n"
                         "      --api-url string   Budgora server URL (env BUDGORA_API_URL; "
                         "default https://api.budgora.com)\n"
                         "      --json             print one machine-readable JSON document on "
                         "stdout\n"
                         "  -q, --quiet            print no progress messages\n"),
              std::string::npos)
        << o.out;
  }
  // Help for a path that does not exist is a usage error on stderr, worded like the same mistake
  // without help.
  Outcome o = run({"help", "expenses", "nosuch"});
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err,
            "budgora: unknown command \"nosuch\" for \"budgora expenses\" (see `budgora expenses "
            "--help`)\n");
}

TEST(Execute, RootHelpListsCommandsByGroupAndHidesHiddenOnes) {
  Outcome o = run({"--help"});
  ASSERT_EQ(o.code, 0);
  const std::string& h = o.out;
  EXPECT_TRUE(
      h.starts_with("Usage guide (read it first): `budgora guide` covers signing in, "
                    "every command, calling the\nassistant's tools,"));
  // The leading newline ties each search to the start of a line, so the same words inside a
  // sentence do not match.
  auto money = h.find("\nYour money:\n"), ai = h.find("\nAssistant and agents:\n"),
       cli = h.find("\nThis CLI:\n");
  // A heading that is not found gives npos, the largest value, which would let a "less than" check
  // below pass; hence the asserts first.
  ASSERT_NE(money, std::string::npos);
  ASSERT_NE(ai, std::string::npos);
  ASSERT_NE(cli, std::string::npos);
  EXPECT_LT(money, ai);
  EXPECT_LT(ai, cli);
  EXPECT_LT(h.find("\n  expenses "), h.find("\n  market "));
  EXPECT_GT(h.find("\n  help "), cli);
  EXPECT_EQ(h.find("__self-update"), std::string::npos);
  EXPECT_EQ(h.find("completion"), std::string::npos);
  EXPECT_NE(h.find("      --api-url string   Budgora server URL (env BUDGORA_API_URL; default "
                   "https://api.budgora.com)\n"),
            std::string::npos);
  EXPECT_NE(h.find("  -q, --quiet            print no progress messages\n"), std::string::npos);
  // On the root the global flags are its own and stand under the plain heading; on a subcommand,
  // checked next, they get the heading "Global Flags:".
  EXPECT_EQ(h.find("Global Flags:"), std::string::npos);

  o = run({"expenses", "--help"});
  EXPECT_NE(o.out.find("Aliases:\n  expenses, expense, ex\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Global Flags:\n      --api-url string"), std::string::npos);
}

TEST(Execute, PreRunHookSeesTheChosenCommandAfterItsChecks) {
  Tree t;
  std::vector<std::string> hooked;
  // The hook writes into a local vector by reference, so the tree must not run again after this
  // test's scope ends.
  t.root->persistentPreRun([&](Command& c) { hooked.push_back(c.path()); });
  run(t, {"tools", "a", "b"});
  run(t, {"ex", "list"});
  run(t, {"ex", "list", "--help"});
  // Three runs leave one entry: the first fails its argument check and the last only prints help,
  // and neither reaches the hook.
  EXPECT_EQ(hooked, (std::vector<std::string>{"budgora expenses list"}));
}

TEST(ChecksForUpdates, NotForHelpVersionUpdateCompletionOrInternalCommands) {
  Command root("budgora", "");
  // add returns the command just added, so the chained call puts a "child" under each name.
  for (const char* n : {"help", "update", "version", "completion", "__complete", "__completeNoDesc",
                        "__self-update", "expenses", "home"})
    root.add(Command::make(n)).add(Command::make("child"));
  struct Case {
    std::vector<std::string> path;
    bool want;
  } cases[] = {
      {{}, true},
      {{"expenses"}, true},
      {{"expenses", "child"}, true},
      {{"home"}, true},
      {{"help"}, false},
      {{"update"}, false},
      {{"version"}, false},
      {{"completion", "child"}, false},
      {{"__complete"}, false},
      {{"__completeNoDesc"}, false},
      {{"__self-update"}, false},
  };
  for (const auto& k : cases) {
    Command* c = &root;
    // An empty path leaves c at the root.
    for (const auto& p : k.path) c = c->findChild(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(checksForUpdates(*c), k.want) << c->path();
  }
}

// A run makes only the top-level command its line names, whatever flags come
// before the word; whatever reads the whole list makes every one, once.
TEST(Deferred, ARunMakesOnlyTheBranchItsLineNames) {
  // profile is in neither map: its entry has no name and does not go through defer, so it is made
  // with the root and not counted.
  const std::map<std::string, int> none,
      all = {{"__self-update", 1}, {"expenses", 1}, {"market", 1},
             {"tools", 1},         {"undo", 1},     {"version", 1}};
  struct Case {
    std::vector<std::string> args;
    int code;
    std::map<std::string, int> made;
  } cases[] = {
      {{"version"}, 0, {{"version", 1}}},
      {{"--json", "--api-url", "http://127.0.0.1:1", "version"}, 0, {{"version", 1}}},
      {{"--api-url=version", "-q", "expenses", "list"}, 0, {{"expenses", 1}}},
      {{"ex", "list", "--limit", "x"}, 2, {{"expenses", 1}}},
      {{"expenses", "edit", "--help"}, 0, {{"expenses", 1}}},
      {{"profile", "show"}, 0, none},
      {{"--help"}, 0, all},
      {{}, 2, none},
      {{"help", "tools"}, 0, {{"tools", 1}}},
      {{"help"}, 0, all},
      {{"nosuch"}, 2, none},
      {{"completion", "bash"}, 0, all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Tree t;
    Outcome o = run(t, c.args);
    EXPECT_EQ(o.code, c.code) << o.err;
    // The maps are compared whole, so a command made twice fails just like one made without need.
    EXPECT_EQ(t.made, c.made);
  }
}

TEST(Deferred, AMadeBranchIsWrappedAndSortedLikeTheRest) {
  Tree t;
  // One branch made by name, then the rest by reading the list: the list is in
  // name order, each command once, and the made branch kept its usage checks.
  ASSERT_NE(t.root->findChild("undo"), nullptr);
  std::vector<std::string> names;
  for (const auto& k : t.root->commands()) names.push_back(k->name());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << testing::PrintToString(names);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // Reading the whole list must not make the branch a second time.
  EXPECT_EQ(t.made["undo"], 1);
  EXPECT_EQ(t.root->findChild("nosuch"), nullptr);

  // The same tree is used on purpose: undo was made by the lookup and market by reading the list,
  // and both must still give their usage errors.
  Outcome o = run(t, {"undo"});
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("undo"), std::string::npos) << o.err;
  o = run(t, {"market"});
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("budgora market needs a subcommand"), std::string::npos) << o.err;
}

// A command made with the root and one made on demand are wrapped once each:
// the same kind of mistake reads the same on both.
TEST(Deferred, MadeWithTheRootOrOnDemandTheUsageErrorsReadAlike) {
  // profile show was made together with the root, market search when its line named it. Each
  // expected text carries the pointer to --help once.
  Outcome eager = run({"profile", "show", "x"});
  Outcome deferred = run({"market", "search"});
  EXPECT_EQ(eager.code, 2);
  EXPECT_EQ(deferred.code, 2);
  EXPECT_EQ(eager.err,
            "budgora: unknown command \"x\" for \"budgora profile show\" (see `budgora profile "
            "show --help`)\n");
  EXPECT_EQ(deferred.err,
            "budgora: accepts 1 arg(s), received 0 (see `budgora market search --help`)\n");
}
