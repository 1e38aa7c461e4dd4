/*
 * Builds the command tree and answers lookups in it. Declaration methods fill in one node, and
 * flags point at variables owned elsewhere, whose starting values become the default texts.
 * Subcommands may be held back as makers: findChild makes the one a word names, makeDeferred makes
 * the rest, and both insert through adopt. Flag and hook lookups climb the parent chain, nearest
 * command first. Streams, context, globals and the help and error hooks sit in one record on the
 * topmost node, so a command must be attached before they are set through it.
 */
#include "cli/command.h"

#include <algorithm>
#include <iostream>

#include "cli/usage.h"

namespace budgora::cmd {

// One record per tree, reached from any command through state(). The streams are borrowed
// pointers, so a stream passed to setOutput or setErrOutput must outlive its use here.
struct Command::RootState {
  Globals globals;
  Context ctx = Context::background();
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
  int outFd = 1;
  int errFd = 2;
  FlagErrorFn flagError;
  HelpFn help;
};

namespace {

std::string count(size_t n) { return std::to_string(n); }

}  // namespace

ArgCheck noArgs() {
  return [](const Command& c, const std::vector<std::string>& args) -> Result<> {
    if (args.empty()) return {};
    // Only the first surplus word is named, as an unknown command under this command's full path.
    return fail("unknown command " + quote(args[0]) + " for " + quote(c.path()));
  };
}

ArgCheck exactly(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Result<> {
    // n must not be negative: the cast to size_t would turn -1 into a huge number that no argument
    // count equals.
    if (args.size() == static_cast<size_t>(n)) return {};
    return fail("accepts " + std::to_string(n) + " arg(s), received " + count(args.size()));
  };
}

ArgCheck atLeast(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Result<> {
    if (args.size() >= static_cast<size_t>(n)) return {};
    return fail("requires at least " + std::to_string(n) + " arg(s), only received " +
                count(args.size()));
  };
}

ArgCheck atMost(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Result<> {
    if (args.size() <= static_cast<size_t>(n)) return {};
    return fail("accepts at most " + std::to_string(n) + " arg(s), received " + count(args.size()));
  };
}

ArgCheck between(int min, int max) {
  return [min, max](const Command&, const std::vector<std::string>& args) -> Result<> {
    // Both bounds are inclusive: between(1, 3) accepts 1, 2 or 3 arguments and fails on 0 or 4.
    if (args.size() >= static_cast<size_t>(min) && args.size() <= static_cast<size_t>(max))
      return {};
    return fail("accepts between " + std::to_string(min) + " and " + std::to_string(max) +
                " arg(s), received " + count(args.size()));
  };
}

std::string Flag::valueText() const {
  // Reads through the pointer that belongs to the kind, so the flag must be bound to its variable
  // before this is called.
  switch (kind_) {
    case FlagKind::Bool:
      return *b_ ? "true" : "false";
    case FlagKind::Text:
    case FlagKind::Duration:
      return *s_;
    case FlagKind::Int:
      return std::to_string(*i_);
    case FlagKind::TextList: {
      std::string s = "[";
      // The comma goes before each item but the first: an empty list gives "[]", one item "[a]".
      for (size_t i = 0; i < list_->size(); ++i) s += (i ? "," : "") + (*list_)[i];
      return s + "]";
    }
  }
  return {};
}

std::unique_ptr<Command> Command::make(std::string use, std::string shortHelp) {
  return std::make_unique<Command>(std::move(use), std::move(shortHelp));
}

Command::Command(std::string use, std::string shortHelp)
    : use_(std::move(use)), short_(std::move(shortHelp)) {}

Command& Command::aliases(std::vector<std::string> names) {
  aliases_ = std::move(names);
  return *this;
}
Command& Command::longHelp(std::string text) {
  long_ = std::move(text);
  return *this;
}
Command& Command::example(std::string text) {
  example_ = std::move(text);
  return *this;
}
Command& Command::group(std::string id) {
  group_ = std::move(id);
  return *this;
}
Command& Command::hidden(bool h) {
  hidden_ = h;
  return *this;
}
Command& Command::args(ArgCheck check) {
  check_ = std::move(check);
  return *this;
}
Command& Command::run(RunFn fn) {
  run_ = std::move(fn);
  // A new body clears the mark, so markGroupOnly has to be called after run to have effect.
  groupOnly_ = false;
  return *this;
}
Command& Command::persistentPreRun(PreRunFn fn) {
  preRun_ = std::move(fn);
  return *this;
}
Command& Command::add(std::unique_ptr<Command> child) {
  // The child is appended at the end, whatever its name. The returned reference stays valid as the
  // list grows, because the vector holds pointers and not the commands themselves.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command& Command::addDeferred(std::string name, std::vector<std::string> aliases, MakeFn make) {
  deferred_.push_back({std::move(name), std::move(aliases), std::move(make)});
  return *this;
}

// A made child goes where walk's order by name puts it, so that a list read
// after one branch was made looks the same as one read first.
Command& Command::adopt(std::unique_ptr<Command> child) const {
  child->parent_ = const_cast<Command*>(this);
  // The binary search needs children_ already in name order, the order walk leaves behind. With
  // "list" and "undo" present, "show" goes between them; an equal name goes after the existing
  // one.
  auto at = std::upper_bound(children_.begin(), children_.end(), child->name(),
                             [](const std::string& n, const auto& c) { return n < c->name(); });
  return **children_.insert(at, std::move(child));
}

void Command::makeDeferred() const {
  // Taken out first: a maker that reads the tree finds nothing left to make.
  std::vector<Deferred> pending = std::move(deferred_);
  deferred_.clear();
  for (Deferred& d : pending) adopt(d.make());
}
Command& Command::addGroup(std::string id, std::string title) {
  groups_.push_back({std::move(id), std::move(title)});
  return *this;
}

Flag& Command::addFlag(FlagKind kind, std::string name, std::string help, bool persistent) {
  auto f = std::make_unique<Flag>();
  f->kind_ = kind;
  f->name_ = std::move(name);
  f->help_ = std::move(help);
  f->persistent_ = persistent;
  // Held by pointer so that the Flag& handed out for chaining survives later additions to the
  // list.
  flags_.push_back(std::move(f));
  return *flags_.back();
}

Flag& Command::flag(bool& v, std::string name, std::string help) {
  Flag& f = addFlag(FlagKind::Bool, std::move(name), std::move(help), false);
  // Only the address is kept, so the variable must live as long as the flag is used; a record made
  // with own does.
  f.b_ = &v;
  // Taken after binding, since valueText reads through the pointer, and before parsing overwrites
  // the variable.
  f.default_ = f.valueText();
  return f;
}
Flag& Command::flag(std::string& v, std::string name, std::string help) {
  Flag& f = addFlag(FlagKind::Text, std::move(name), std::move(help), false);
  f.s_ = &v;
  f.default_ = v;
  return f;
}
Flag& Command::flag(int& v, std::string name, std::string help) {
  Flag& f = addFlag(FlagKind::Int, std::move(name), std::move(help), false);
  f.i_ = &v;
  f.default_ = f.valueText();
  return f;
}
Flag& Command::flag(std::vector<std::string>& v, std::string name, std::string help) {
  Flag& f = addFlag(FlagKind::TextList, std::move(name), std::move(help), false);
  f.list_ = &v;
  f.default_ = f.valueText();
  return f;
}
// Stored like a text flag and told apart only by its kind; the text is not checked here.
Flag& Command::durationFlag(std::string& v, std::string name, std::string help) {
  Flag& f = addFlag(FlagKind::Duration, std::move(name), std::move(help), false);
  f.s_ = &v;
  f.default_ = v;
  return f;
}
Flag& Command::persistentFlag(bool& v, std::string name, std::string help) {
  // Declared as a local flag first, then marked, so the binding and default text are handled in
  // one place.
  Flag& f = flag(v, std::move(name), std::move(help));
  f.persistent_ = true;
  return f;
}
Flag& Command::persistentFlag(std::string& v, std::string name, std::string help) {
  Flag& f = flag(v, std::move(name), std::move(help));
  f.persistent_ = true;
  return f;
}

std::string Command::name() const {
  // "undo <batch_id>..." gives "undo"; a use line without a space is the name as a whole.
  auto sp = use_.find(' ');
  return sp == std::string::npos ? use_ : use_.substr(0, sp);
}

Command& Command::root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return *c;
}
const Command& Command::root() const {
  const Command* c = this;
  while (c->parent_) c = c->parent_;
  return *c;
}

std::string Command::path() const {
  if (!parent_) return name();
  return parent_->path() + " " + name();
}

Command* Command::findChild(std::string_view word) const {
  auto make = [this](std::vector<Deferred>::iterator d) {
    // The maker is moved out before its entry is erased, because erasing destroys it. The entry is
    // gone before the maker runs, so a maker that reads the tree cannot start itself again.
    MakeFn fn = std::move(d->make);
    deferred_.erase(d);
    return &adopt(fn());
  };
  // Names before aliases, made or not.
  for (const auto& c : children_) {
    if (c->name() == word) return c.get();
  }
  for (auto d = deferred_.begin(); d != deferred_.end(); ++d) {
    // Returning at once matters: make erases from deferred_, which invalidates the loop's
    // iterator. A deferred command named "ls" is found here before a made one that merely has "ls"
    // as an alias.
    if (d->name == word) return make(d);
  }
  for (const auto& c : children_) {
    if (std::find(c->aliases_.begin(), c->aliases_.end(), word) != c->aliases_.end())
      return c.get();
  }
  for (auto d = deferred_.begin(); d != deferred_.end(); ++d) {
    if (std::find(d->aliases.begin(), d->aliases.end(), word) != d->aliases.end()) return make(d);
  }
  return nullptr;
}

std::vector<const Flag*> Command::inheritedFlags() const {
  std::vector<const Flag*> out;
  // Climbs from the parent to the root, so flags of nearer ancestors come first in the result.
  for (const Command* p = parent_; p; p = p->parent_) {
    for (const auto& f : p->flags_) {
      if (!f->persistent_) continue;
      // The nearest declaration wins. A flag of this command hides an inherited one of the same
      // name even if its own is not persistent; an ancestor's local flag hides nothing.
      bool shadowed =
          lookupOwn(f->name_) != nullptr ||
          std::any_of(out.begin(), out.end(), [&](const Flag* o) { return o->name_ == f->name_; });
      if (!shadowed) out.push_back(f.get());
    }
  }
  return out;
}

Flag* Command::lookupOwn(std::string_view name) const {
  for (const auto& f : flags_)
    if (f->name_ == name) return f.get();
  return nullptr;
}

// Keeps the same precedence as inheritedFlags, so the flag found by name is the one listed. Null
// means no such flag is visible from here.
Flag* Command::lookupFlag(std::string_view name) const {
  if (Flag* f = lookupOwn(name)) return f;
  for (const Command* p = parent_; p; p = p->parent_) {
    for (const auto& f : p->flags_)
      if (f->persistent_ && f->name_ == name) return f.get();
  }
  return nullptr;
}

bool Command::changed(std::string_view name) const {
  const Flag* f = lookupFlag(name);
  // An unknown name counts as not given.
  return f && f->changed();
}

const PreRunFn* Command::nearestPreRun() const {
  // Hooks do not add up: the first one found from this command upwards is returned, and those
  // above it are passed over. The pointer refers into that command, so it is valid only while the
  // command lives.
  for (const Command* c = this; c; c = c->parent_)
    if (c->preRun_) return &c->preRun_;
  return nullptr;
}

Command::RootState& Command::state() const {
  const Command& r = root();
  // The record belongs to whatever node is topmost at this moment. Settings made through a still
  // detached command land on that command and are no longer seen once it has a parent.
  if (!r.rootState_) r.rootState_ = std::make_shared<RootState>();
  return *r.rootState_;
}

Globals& Command::globals() { return state().globals; }
const Globals& Command::globals() const { return state().globals; }
const Context& Command::context() const { return state().ctx; }
void Command::setContext(Context ctx) { state().ctx = std::move(ctx); }
std::ostream& Command::out() const { return *state().out; }
std::ostream& Command::errStream() const { return *state().err; }
int Command::outFd() const { return state().outFd; }
int Command::errFd() const { return state().errFd; }
void Command::setOutput(std::ostream& w, int fd) {
  // The stream and its descriptor change together, so that code asking about the descriptor gets
  // an answer for the stream it writes to.
  state().out = &w;
  state().outFd = fd;
}
void Command::setErrOutput(std::ostream& w, int fd) {
  state().err = &w;
  state().errFd = fd;
}
void Command::setFlagErrorFn(FlagErrorFn fn) { state().flagError = std::move(fn); }
void Command::setHelpFn(HelpFn fn) { state().help = std::move(fn); }
const FlagErrorFn& Command::flagErrorFn() const { return state().flagError; }

void Command::printHelp() {
  const HelpFn& fn = state().help;
  // Without a help function set on the root, nothing is printed.
  if (fn) fn(*this);
}

void walk(Command& c, const std::function<void(Command&)>& visit) {
  // The visit comes before the children are read, so a visitor may add subcommands to the command
  // it is given and they are walked too. It must not add to that command's ancestors, whose lists
  // are being iterated.
  visit(c);
  auto& kids = c.madeCommands();
  // A stable sort keeps commands of equal name in the order they were added.
  std::stable_sort(kids.begin(), kids.end(),
                   [](const auto& a, const auto& b) { return a->name() < b->name(); });
  for (auto& k : kids) walk(*k, visit);
}

}  // namespace budgora::cmd
