/*
 * Builds the command tree and runs one command line on it. NewRoot fills the globals, the
 * persistent flags and the help groups, then registers the named top-level commands as deferred
 * entries, whose subtrees are made only on demand. The Execute overload without streams supplies
 * the process's own and calls the other, which builds the root and hands it to ExecuteRoot. The
 * root's pre-run hook starts the background update check unless checksForUpdates rules the command
 * out.
 */
#include "cmd/root.h"

#include <exception>
#include <iostream>

#include "app/app.h"
#include "cli/completion.h"
#include "cli/help.h"
#include "cli/stdout.h"
#include "cli/usage.h"
#include "cmd/groups.h"
#include "cmd/help/help.h"
#include "ui/ui.h"
#include "update/policy.h"

namespace budgora::cmd {

std::unique_ptr<Command> newCompleteCmd();

namespace {

constexpr const char* kShort = "Budgora from the terminal, for people and AI agents";

constexpr const char* kLong =
    "Usage guide (read it first): `budgora guide` covers signing in, every command, calling the\n"
    "assistant's tools, running many things at once, results, exit codes and limits.\n"
    "\n"
    "`budgora` is Budgora from the terminal: expenses, income, budget, categories, people (who\n"
    "owes you), accounts and balances, assets and net worth, subscriptions, planned items, cash\n"
    "flow, projections, alerts, reports, statement imports, files, history and undo, your profile\n"
    "(\"About you\"), and the Budgora assistant and its tools, made for people and for AI agents;\n"
    "a person signs in once with `budgora login`.\n"
    "\n"
    "Exit codes: 0 ok · 1 failed · 2 usage · 3 login needed · 4 rate limited · 5 network/server.";

// The daily background update check; it never prints to stdout, never fails
// the command and never waits.
void startBackgroundUpdate(const Command& c) {
  update::Background(c.globals().version, c.globals().quiet, c.errStream(), c.errFd());
}

void updateHook(Command& c) {
  if (checksForUpdates(c)) startBackgroundUpdate(c);
}

}  // namespace

std::unique_ptr<Command> NewRoot(std::string version) {
  return NewRoot(std::move(version), topLevelCommands());
}

std::unique_ptr<Command> NewRoot(std::string version, const std::vector<TopLevel>& commands) {
  auto root = Command::make("budgora", kShort);
  root->longHelp(kLong);
  // The persistent flags below are bound straight to these fields, so parsing writes into the
  // root's globals.
  Globals& g = root->globals();
  g.version = std::move(version);
  root->persistentFlag(
      g.apiURL, "api-url",
      "Budgora server URL (env BUDGORA_API_URL; default " + std::string(kDefaultAPIURL) + ")");
  root->persistentFlag(g.json, "json", "print one machine-readable JSON document on stdout");
  root->persistentFlag(g.quiet, "quiet", "print no progress messages").shorthand('q');

  // The first argument is the key that a TopLevel names in its `group`, as "cli" does for the
  // guide and help; the second is the title.
  root->addGroup("money", "Your money");
  root->addGroup("ai", "Assistant and agents");
  root->addGroup("account", "Account");
  root->addGroup("cli", "This CLI");

  root->setFlagErrorFn([](const Command& c, Err e) { return usageError(c, e); });
  installHelp(*root);
  root->persistentPreRun(updateHook);

  // A copy, since the caller's list is const and the built-in commands are added behind it.
  std::vector<TopLevel> all = commands;
  for (TopLevel& t : builtinCommands()) all.push_back(std::move(t));
  for (const TopLevel& t : all) {
    // Captures the entry by value because a deferred command may be made after NewRoot has
    // returned and `all` is gone.
    auto make = [t] {
      std::unique_ptr<Command> c = t.make();
      // An empty group leaves the command ungrouped, as with completion, __man and __complete.
      if (*t.group) c->group(t.group);
      return c;
    };
    // Without a name there is nothing to find a deferred entry by, so the command is made now and
    // gets its wrapping from the walk after the loop.
    if (!*t.name) {
      root->add(make());
      continue;
    }
    // Walked as it is made: the walk below sees only what is made by then.
    root->addDeferred(t.name, t.aliases, [make] {
      std::unique_ptr<Command> c = make();
      walk(*c, wrapArgs);
      return c;
    });
  }
  // Has to follow the loop, so that it also reaches the commands added there directly.
  walk(*root, wrapArgs);
  return root;
}

std::vector<TopLevel> builtinCommands() {
  return {
      {"cli", newGuideCmd, "guide"},        {"cli", newHelpCmd, "help"},
      {"", newCompletionCmd, "completion"}, {"", newManCmd, "__man"},
      {"", newCompleteCmd, "__complete"},
  };
}

bool checksForUpdates(const Command& c) {
  static constexpr std::string_view kNever[] = {"help",          "update",     "version",
                                                "completion",    "__complete", "__completeNoDesc",
                                                "__self-update", "__man"};
  // Goes from the command itself up to the root, so a subcommand of completion is ruled out by its
  // parent's name although its own is not listed.
  for (const Command* p = &c; p; p = p->parent()) {
    for (std::string_view n : kNever)
      if (p->name() == n) return false;
  }
  return true;
}

int Execute(std::string version, const std::vector<std::string>& args, const Streams& streams) {
  // Only building the tree is guarded here: an exception from it becomes one line on the error
  // stream and exit code 1. ExecuteRoot runs outside the try block.
  std::unique_ptr<Command> root;
  try {
    root = NewRoot(std::move(version));
  } catch (const std::exception& e) {
    streams.err << "budgora: " << output::OneLine(e.what()) << "\n";
    return 1;
  }
  return ExecuteRoot(*root, args, streams);
}

int Execute(std::string version, const std::vector<std::string>& args) {
  // Declared first so that it lasts for the whole run; it is destroyed only after the inner
  // Execute has returned its code.
  StdoutOnHandle out;
  return Execute(std::move(version), args, Streams{std::cout, 1, std::cerr, 2});
}

}  // namespace budgora::cmd
