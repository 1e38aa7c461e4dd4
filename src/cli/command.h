// The command tree: a thin layer over CLI11 that gives every command the same
// shape (use line, aliases, help texts, group, flags bound to a flag record, an
// argument-count check and a run function) and the same behaviour (persistent
// flags inherited by children, subcommands found by name or alias, flags
// anywhere on the line, positional arguments collected in order).
//
// A command file builds its command in one constructor:
//
//   struct ListFlags { int limit = 50; bool all = false; };
//   std::unique_ptr<Command> newThingsListCmd() {
//     auto c = Command::make("list", "List things");
//     auto& f = c->own<ListFlags>();
//     c->flag(f.limit, "limit", "how many per page (1-200)");
//     c->flag(f.all, "all", "every page");
//     c->args(noArgs());
//     c->run([&f](const Context& ctx, Command& cmd, std::vector<std::string> args) -> Result<> {
//       ...
//     });
//     return c;
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/err.h"

namespace budgora::cmd {

class Command;

// A command's body: the root context, the command itself and its positional
// arguments.
using RunFn = std::function<Result<>(const Context&, Command&, std::vector<std::string>)>;
// An argument-count check: fails with the check's own text.
using ArgCheck = std::function<Result<>(const Command&, const std::vector<std::string>&)>;
// Runs before the chosen command's body (the nearest one up the chain wins).
using PreRunFn = std::function<void(Command&)>;
// Makes a subcommand on demand.
using MakeFn = std::function<std::unique_ptr<Command>()>;
// Turns a flag-parsing failure into the error the run ends with.
using FlagErrorFn = std::function<Err(const Command&, Err)>;
// Prints a command's help.
using HelpFn = std::function<void(Command&)>;

// The argument-count checks.
ArgCheck noArgs();
ArgCheck exactly(int n);
ArgCheck atLeast(int n);
ArgCheck atMost(int n);
ArgCheck between(int min, int max);

enum class FlagKind { Bool, Text, Int, Duration, TextList };

// One flag, bound to a member of a flag record.
class Flag {
 public:
  Flag& shorthand(char c) {
    short_ = c;
    return *this;
  }
  Flag& hide() {
    hidden_ = true;
    return *this;
  }
  // The values the flag takes, for completion (the command still checks them).
  Flag& choices(std::vector<std::string> values) {
    choices_ = std::move(values);
    return *this;
  }
  // The kind of name the value is ("categories", "accounts", "people",
  // "subscriptions", "assets", "reports"), completed from the name cache. A
  // flag named after one ("--category", "--account", ...) needs no call.
  Flag& names(std::string noun) {
    names_ = std::move(noun);
    return *this;
  }
  const std::vector<std::string>& choiceList() const { return choices_; }
  const std::string& namesNoun() const { return names_; }

  const std::string& name() const { return name_; }
  char shorthandChar() const { return short_; }
  const std::string& help() const { return help_; }
  FlagKind kind() const { return kind_; }
  bool hidden() const { return hidden_; }
  bool persistent() const { return persistent_; }
  // The value before parsing, as text ("false", "50", "10m0s", "[]", "[a,b]").
  const std::string& defaultText() const { return default_; }
  // Whether the flag was given on the command line of this run.
  bool changed() const { return changed_; }
  // The current value as text (the same form as defaultText).
  std::string valueText() const;
  bool takesValue() const { return kind_ != FlagKind::Bool; }

 private:
  friend class Command;
  friend struct ParseAccess;
  std::string name_;
  char short_ = 0;
  std::string help_;
  FlagKind kind_ = FlagKind::Bool;
  bool hidden_ = false;
  bool persistent_ = false;
  bool changed_ = false;
  std::string default_;
  std::vector<std::string> choices_;
  std::string names_;
  bool* b_ = nullptr;
  std::string* s_ = nullptr;
  int* i_ = nullptr;
  std::vector<std::string>* list_ = nullptr;
};

// The process-wide switches the root's global flags set, and the version.
struct Globals {
  std::string version;
  std::string apiURL;  // --api-url
  bool json = false;   // --json
  bool quiet = false;  // --quiet
  // Set once the run has changed data somewhere (a write the service took), so
  // that a failure after it can say so instead of inviting a repeat.
  bool changedData = false;
  // Set once the command has written its JSON output (a document, or JSON
  // lines) on standard output: a failure after it is then told on standard
  // error alone, and the output stays one document or only lines.
  bool wroteJSON = false;
};

// A group of top-level commands in help.
struct Group {
  std::string id;
  std::string title;
};

class Command {
 public:
  // `use` is the use line: the name, then the argument part ("undo <batch_id>...").
  static std::unique_ptr<Command> make(std::string use, std::string shortHelp = {});
  Command(std::string use, std::string shortHelp);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Declaration (each returns *this so constructors can chain).
  Command& aliases(std::vector<std::string> names);
  Command& longHelp(std::string text);
  Command& example(std::string text);
  Command& group(std::string id);
  Command& hidden(bool h = true);
  Command& args(ArgCheck check);
  Command& run(RunFn fn);
  Command& persistentPreRun(PreRunFn fn);
  // The kind of name each positional argument is, in order ("" for none), for
  // shell completion. Without it the use line's placeholders are read:
  // <category>, <account>, <who>, <subscription>, <asset>, <report_id>.
  Command& argNames(std::vector<std::string> nouns) {
    argNames_ = std::move(nouns);
    return *this;
  }
  const std::vector<std::string>& argNameList() const { return argNames_; }
  // Adds a subcommand and returns it.
  Command& add(std::unique_ptr<Command> child);
  // Adds a subcommand that is made only when a command line names it (by
  // `name` or one of `aliases`, which must be what `make` gives it) or when
  // something reads the whole list (help, completion, the man pages): a run
  // then builds the one branch it takes.
  Command& addDeferred(std::string name, std::vector<std::string> aliases, MakeFn make);
  // Command groups shown in help (the root's).
  Command& addGroup(std::string id, std::string title);

  // Storage that lives as long as the command, for its flag record(s).
  template <class T, class... A>
  T& own(A&&... a) {
    auto p = std::make_shared<T>(std::forward<A>(a)...);
    T& ref = *p;
    owned_.push_back(std::move(p));
    return ref;
  }

  // Local flags (this command only). The default is the variable's value now.
  Flag& flag(bool& v, std::string name, std::string help);
  Flag& flag(std::string& v, std::string name, std::string help);
  Flag& flag(int& v, std::string name, std::string help);
  Flag& flag(std::vector<std::string>& v, std::string name, std::string help);
  // A duration kept as text ("10m0s"); the body parses it.
  Flag& durationFlag(std::string& v, std::string name, std::string help);
  // Persistent flags: this command and every command below it.
  Flag& persistentFlag(bool& v, std::string name, std::string help);
  Flag& persistentFlag(std::string& v, std::string name, std::string help);

  // Reading the tree.
  const std::string& use() const { return use_; }
  std::string name() const;
  const std::vector<std::string>& aliasList() const { return aliases_; }
  const std::string& shortHelp() const { return short_; }
  const std::string& longHelpText() const { return long_; }
  const std::string& exampleText() const { return example_; }
  const std::string& groupID() const { return group_; }
  bool isHidden() const { return hidden_; }
  bool hasRun() const { return static_cast<bool>(run_); }
  // Runnable with a body of its own (not only the "needs a subcommand" failure).
  bool runnable() const { return hasRun() && !groupOnly_; }
  const ArgCheck& argCheck() const { return check_; }
  const RunFn& runFn() const { return run_; }
  Command* parent() const { return parent_; }
  Command& root();
  const Command& root() const;
  // Every subcommand, the deferred ones made first.
  const std::vector<std::unique_ptr<Command>>& commands() const {
    makeDeferred();
    return children_;
  }
  std::vector<std::unique_ptr<Command>>& commands() {
    makeDeferred();
    return children_;
  }
  // The subcommands made so far.
  std::vector<std::unique_ptr<Command>>& madeCommands() { return children_; }
  bool hasSubcommands() const { return !children_.empty() || !deferred_.empty(); }
  const std::vector<Group>& groups() const { return groups_; }
  // The chain of names from the root ("budgora expenses list").
  std::string path() const;
  // The child named `word` or having it as an alias (made now if deferred).
  Command* findChild(std::string_view word) const;

  // Flags of this command (local and its own persistent ones), in declaration order.
  const std::vector<std::unique_ptr<Flag>>& localFlags() const { return flags_; }
  // Persistent flags declared by the ancestors.
  std::vector<const Flag*> inheritedFlags() const;
  // A flag of this command or inherited, by long name.
  Flag* lookupFlag(std::string_view name) const;
  // Whether the flag (local or inherited) was given on this run's command line.
  bool changed(std::string_view name) const;

  // Process-wide settings, kept by the root.
  Globals& globals();
  const Globals& globals() const;
  const Context& context() const;
  void setContext(Context ctx);
  std::ostream& out() const;
  std::ostream& errStream() const;
  int outFd() const;
  int errFd() const;
  // Where help and command output go (a handle of -1 means "not a terminal").
  void setOutput(std::ostream& w, int fd);
  void setErrOutput(std::ostream& w, int fd);
  void setFlagErrorFn(FlagErrorFn fn);
  void setHelpFn(HelpFn fn);
  const FlagErrorFn& flagErrorFn() const;
  // Prints this command's help with the root's help function.
  void printHelp();

  // Internal to the layer: wrapArgs marks the "needs a subcommand" run function.
  void markGroupOnly() { groupOnly_ = true; }

 private:
  friend Result<> executeTree(Command& root, const std::vector<std::string>& args);
  friend struct ParseAccess;
  Flag& addFlag(FlagKind kind, std::string name, std::string help, bool persistent);
  Flag* lookupOwn(std::string_view name) const;
  const PreRunFn* nearestPreRun() const;
  void makeDeferred() const;
  Command& adopt(std::unique_ptr<Command> child) const;
  struct RootState;
  struct Deferred {
    std::string name;
    std::vector<std::string> aliases;
    MakeFn make;
  };
  RootState& state() const;

  std::string use_;
  std::string short_;
  std::string long_;
  std::string example_;
  std::string group_;
  std::vector<std::string> aliases_;
  std::vector<std::string> argNames_;
  bool hidden_ = false;
  bool groupOnly_ = false;
  ArgCheck check_;
  RunFn run_;
  PreRunFn preRun_;
  Command* parent_ = nullptr;
  // Making a deferred child does not change what the command is, so reading
  // the list (a const act) may do it.
  mutable std::vector<std::unique_ptr<Command>> children_;
  mutable std::vector<Deferred> deferred_;
  std::vector<Group> groups_;
  std::vector<std::unique_ptr<Flag>> flags_;
  std::vector<std::shared_ptr<void>> owned_;
  // Root-only settings, made on first use.
  mutable std::shared_ptr<RootState> rootState_;
};

// Visits `c`, sorts its subcommands by name (once per command), then walks each
// of them: parents before children. Deferred subcommands are left unmade (and
// so unvisited): whoever defers one visits its branch when making it.
void walk(Command& c, const std::function<void(Command&)>& visit);

// Finds the command a command line names, parses its flags and arguments, runs
// the checks, the pre-run hook and the body. Help requests print help.
Result<> executeTree(Command& root, const std::vector<std::string>& args);

}  // namespace budgora::cmd
