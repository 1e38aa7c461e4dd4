// The generated completion scripts, run by the real shells against a tree with
// aliases, value-taking flags and a hidden command.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/completion.h"
#include "cmd/root.h"

using namespace budgora;
using namespace budgora::cmd;
namespace fs = std::filesystem;

namespace {

// Targets for the `list` flags: an int and a string, which take a value, and a bool, which takes
// none. Completion has to know the difference: in `ex list --category list --a` the second `list`
// is the value of --category, not another command.
struct Flags {
  int limit = 50;
  std::string category;
  bool all = false;
};

// Builds the tree that kCases is written against, so a command, alias or flag changed here needs
// its expected words changed too. The `guide` and `help` commands and flags such as --json and
// --api-url are expected there but not declared here; they come from NewRoot.
std::unique_ptr<Command> testRoot() {
  std::vector<TopLevel> top;
  top.push_back(
      {"money", [] {
         // The comma, colon and quotes are deliberate load on the generators: a single quote can
         // end a shell string early, and a colon is what separates a name from its description in
         // the zsh list.
         auto e = Command::make("expenses", "List, search: add and 'edit' expenses");
         e->aliases({"expense", "ex"});
         auto l = Command::make("list", "List expenses");
         // The flags below bind to members of this struct and are used after the lambda has
         // returned, so the storage comes from the command; a local variable would dangle.
         auto& f = l->own<Flags>();
         l->flag(f.limit, "limit", "how many").shorthand('l');
         l->flag(f.category, "category", "only this `name`");
         l->flag(f.all, "all", "every page");
         l->run([](const Context&, Command&, std::vector<std::string>) -> Result<> { return {}; });
         e->add(std::move(l));
         e->add(Command::make("add", "Record an expense"))
             .run(
                 [](const Context&, Command&, std::vector<std::string>) -> Result<> { return {}; });
         return e;
       }});
  top.push_back({"money", [] {
                   auto c = Command::make("categories", "Categories");
                   c->aliases({"category", "cat"});
                   c->add(Command::make("list", "List categories"))
                       .run([](const Context&, Command&, std::vector<std::string>) -> Result<> {
                         return {};
                       });
                   return c;
                 }});
  top.push_back(
      {"", [] {
         // Typing `budgora __` matches this name by prefix, yet kCases expects no candidate for
         // it.
         auto c = Command::make("__self-update", "internal");
         c->hidden();
         c->run([](const Context&, Command&, std::vector<std::string>) -> Result<> { return {}; });
         return c;
       }});
  return NewRoot("dev", top);
}

// Asks sh whether the name resolves; the exit status is 0 only if it does. The name is pasted in
// unquoted, so pass a plain word.
bool have(const char* shell) {
  std::string cmd = std::string("command -v ") + shell + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs `program` with `shell -c`, the script saved in a file named by $SCRIPT.
std::string runShell(const char* shell, const std::string& script, const std::string& program) {
  // The process id keeps test processes running at the same time out of each other's folder. Calls
  // within one process reuse the path one after another, each removing it at the end.
  fs::path dir = fs::temp_directory_path() / ("budgora-completion-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path file = dir / (std::string("script.") + shell);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the shell opens it. The same holds for the program below.
  std::ofstream(file) << script;
  fs::path prog = dir / "program";
  std::ofstream(prog) << program;
  // The program is run from its file, so its quotes need no second escaping for the sh that popen
  // starts. Error output is folded in, so a shell complaint shows up in the text the tests
  // compare.
  std::string cmd =
      std::string("SCRIPT='") + file.string() + "' " + shell + " " + prog.string() + " 2>&1";
  std::string out;
  // If popen fails the result is simply empty. Reading goes on until fread returns 0, and only
  // then is the child reaped.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  fs::remove_all(dir);
  return out;
}

// One typed line and its answer, shared by the three shell tests. The bash and fish tests go by
// `want` alone; `files` is read by the zsh test.
struct Case {
  std::string line;    // the words typed; a trailing space starts a new empty word
  std::string want;    // the candidates, space separated, in byte order
  bool files = false;  // nothing to offer but file names
};

// Order matters: each program prints its answers in this order and the test reads them back line
// by line. In `--api-url ex expenses l`, `ex` is the flag's value, so `expenses` is the command
// and `l` gives `list`. Typing part of an alias offers the full command name, as `ex` gives
// `expenses`. In byte order `--quiet` comes before `-h`, since a dash sorts before letters.
const Case kCases[] = {
    {"budgora ", "categories expenses guide help"},
    {"budgora ex", "expenses"},
    {"budgora exp", "expenses"},
    {"budgora __", ""},
    {"budgora ca", "categories"},
    {"budgora cat", "categories"},
    {"budgora expense ", "add list"},
    {"budgora ex l", "list"},
    {"budgora --api-url ex expenses l", "list"},
    {"budgora --json ex list --c", "--category"},
    {"budgora ex list --category list --a", "--all --api-url"},
    {"budgora --", "--api-url --help --json --quiet"},
    {"budgora cat list -", "--api-url --help --json --quiet -h -q"},
    {"budgora ex list -", "--all --api-url --category --help --json --limit --quiet -h -l -q"},
    {"budgora ex list --limit ", "", true},
    {"budgora nosuch ", "", true},
    {"budgora nosuch ex", "", true},
    {"budgora nosuch --j", "--json"},
};

}  // namespace

// Replays all cases in a single bash by setting the variables bash would set for a completion
// function, calling _budgora directly and printing COMPREPLY sorted on one line.
TEST(Completion, BashCompletesCommandsAliasesAndFlags) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  auto root = testRoot();
  std::string program = "source \"$SCRIPT\"\n";
  for (const Case& k : kCases) {
    // An array literal ignores trailing blanks, so the new empty word must be written as ''. For
    // `budgora ` this gives COMP_WORDS=(budgora '') and COMP_CWORD=1; without it the cursor would
    // sit on `budgora` itself.
    program += "COMP_WORDS=(" + std::string(k.line.ends_with(' ') ? k.line + "''" : k.line) +
               ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_budgora\n"
               "echo \"${COMPREPLY[*]}\" | tr ' ' '\\n' | LC_ALL=C sort | tr '\\n' ' '; echo\n";
  }
  std::string out = runShell("bash", bashCompletion(*root), program);
  std::istringstream lines(out);
  for (const Case& k : kCases) {
    std::string got;
    // A case with no candidates still prints a line, which keeps lines and cases in step. The last
    // tr turns the final newline into a space, so `add list ` is trimmed before the exact
    // comparison.
    std::getline(lines, got);
    while (got.ends_with(' ')) got.pop_back();
    EXPECT_EQ(got, k.want) << k.line << "\n" << out;
  }
}

TEST(Completion, FishCompletesCommandsAliasesAndFlags) {
  if (!have("fish")) GTEST_SKIP() << "fish is not installed";
  auto root = testRoot();
  std::string program = "source $SCRIPT\n";
  for (const Case& k : kCases) {
    if (k.want.empty()) continue;  // fish offers files there
    // `complete -C` asks fish itself what it would offer for the line, so a trailing space needs
    // no special care. Fish prints a candidate, a tab and its description; the replace cuts from
    // the tab on.
    program += "complete -C'" + k.line +
               "' | string replace -r '\\t.*' '' | LC_ALL=C sort | string join ' '\n";
  }
  std::string out = runShell("fish", fishCompletion(*root), program);
  std::istringstream lines(out);
  for (const Case& k : kCases) {
    // Must skip exactly the cases skipped while building the program, or the lines read would
    // belong to other cases.
    if (k.want.empty()) continue;
    std::string got;
    std::getline(lines, got);
    // fish matches its own way (a prefix, else a substring), so only ask that
    // every expected candidate is there and nothing hidden is.
    std::istringstream want(k.want);
    // The added spaces make this a whole-word search; without them `-l` would be found inside
    // `--limit`.
    for (std::string w; want >> w;)
      EXPECT_NE((" " + got + " ").find(" " + w + " "), std::string::npos)
          << k.line << " lacks " << w << "\n"
          << out;
    EXPECT_EQ(got.find("__self-update"), std::string::npos);
  }
}

// The real completion functions work only inside zsh's completion system, hence the stubs.
// _describe takes the name of an array as its fourth argument and prints each entry up to its
// first colon, so `expenses:List, search: add` gives `expenses`. One line is read per case, so
// _budgora must end in one stub call each time.
TEST(Completion, ZshOffersDescribedCandidates) {
  if (!have("zsh")) GTEST_SKIP() << "zsh is not installed";
  auto root = testRoot();
  // Stand-ins for the completion system's functions: print what would be offered.
  std::string program =
      "compdef() { :; }\n"
      "_files() { echo FILES; }\n"
      "_describe() { local -a c; c=(\"${(@P)4}\"); print -r -- \"${(j: :)${c[@]%%:*}}\"; }\n"
      "source $SCRIPT\n";
  // Zsh arrays count from 1, so CURRENT is the number of words, where bash needs that number minus
  // one.
  for (const Case& k : kCases) {
    program += "words=(" + std::string(k.line.ends_with(' ') ? k.line + "''" : k.line) +
               ")\nCURRENT=${#words[@]}\n_budgora\n";
  }
  std::string out = runShell("zsh", zshCompletion(*root), program);
  std::istringstream lines(out);
  for (const Case& k : kCases) {
    std::string got;
    std::getline(lines, got);
    if (k.files) {
      EXPECT_EQ(got, "FILES") << k.line << "\n" << out;
      continue;
    }
    // _describe filters by prefix itself; every expected word must be offered.
    std::istringstream want(k.want);
    for (std::string w; want >> w;)
      EXPECT_NE((" " + got + " ").find(" " + w + " "), std::string::npos)
          << k.line << " lacks " << w << "\n"
          << out;
  }
}

// Which values a flag or an argument completes, as the script's tables say:
// fixed choices, a kind of name by the flag's or placeholder's name, or one
// declared on the flag or the command.
TEST(Completion, ValueTablesComeFromTheTree) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  std::vector<TopLevel> top;
  top.push_back(
      {"money", [] {
         auto c = Command::make("things", "Things");
         auto l = Command::make("list", "List");
         // Four strings made up front: the flags hold references to the elements, so the vector
         // must not grow afterwards.
         auto& f = l->own<std::vector<std::string>>(4);
         // The space in `beta gamma` checks that choices are kept one per line and not split into
         // words.
         l->flag(f[0], "kind", "a or b").choices({"alpha", "beta gamma"});
         l->flag(f[1], "account", "an account");
         // `holder` is not itself a kind of name, so the kind is declared; `account` above needs
         // no declaration and gives `accounts`.
         l->flag(f[2], "holder", "whose").names("people");
         l->flag(f[3], "note", "a note");
         l->run([](const Context&, Command&, std::vector<std::string>) -> Result<> { return {}; });
         c->add(std::move(l));
         // The placeholders alone decide the kinds: who gives people, asset gives assets, and the
         // optional subscription gives subscriptions. Index 3 in the loop below is past the last
         // argument and must print nothing.
         c->add(Command::make("move <who> <asset> [<subscription>]", "Move"))
             .run(
                 [](const Context&, Command&, std::vector<std::string>) -> Result<> { return {}; });
         // Kinds are given by position; the empty first one leaves that argument without any, so
         // only `reports` is printed before [7].
         c->add(Command::make("show <id> <id>", "Show"))
             .argNames({"", "reports"})
             .run(
                 [](const Context&, Command&, std::vector<std::string>) -> Result<> { return {}; });
         return c;
       }});
  auto root = NewRoot("dev", top);
  // The lookup functions leave their answer in __budgora_r, so noun() clears it first; otherwise
  // an old answer would be printed again. The numbered marks make an empty answer visible: [4]
  // right after [3] means `note` has neither kind nor choices.
  std::string out = runShell("bash", bashCompletion(*root), R"SH(source "$SCRIPT"
noun() { __budgora_r=""; "$@"; [[ -n "$__budgora_r" ]] && echo "$__budgora_r"; }
__budgora_flag_choices 'things list' --kind; echo "[1]"
noun __budgora_flag_noun 'things list' --account; echo "[2]"
noun __budgora_flag_noun 'things list' --holder; echo "[3]"
noun __budgora_flag_noun 'things list' --note; __budgora_flag_choices 'things list' --note; echo "[4]"
noun __budgora_flag_noun 'things list' --api-url; echo "[5]"
for i in 0 1 2 3; do noun __budgora_arg_noun 'things move' $i; done; echo "[6]"
for i in 0 1; do noun __budgora_arg_noun 'things show' $i; done; echo "[7]"
)SH");
  EXPECT_EQ(out,
            "alpha\nbeta gamma\n[1]\naccounts\n[2]\npeople\n[3]\n[4]\n[5]\npeople\nassets\n"
            "subscriptions\n[6]\nreports\n[7]\n");
}

TEST(Completion, TheCommandPrintsTheScriptAndIsHiddenFromHelp) {
  for (const char* sh : {"bash", "zsh", "fish"}) {
    auto root = NewRoot("dev");
    std::ostringstream out, err;
    int code = ExecuteRoot(*root, {"completion", sh}, Streams{out, -1, err, -1});
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("__budgora_step"), std::string::npos) << sh;
    EXPECT_NE(out.str().find("help"), std::string::npos) << sh;
  }
  auto root = NewRoot("dev");
  std::ostringstream out, err;
  // The whole help text is searched, so the word must not turn up in another command's description
  // either.
  ExecuteRoot(*root, {"help"}, Streams{out, -1, err, -1});
  EXPECT_EQ(out.str().find("completion"), std::string::npos);
}
