/*
 * Builds the plain text of a command's help page and the command that shows help for a named
 * command. The page is put together as one string: availableCommands picks the subcommands to
 * list, while flags pass through flagLines, which turns them into records, and then flagUsages,
 * which sets the records in columns. Optional sections bring their own leading blank line, so one
 * that is left out leaves no gap. The stream is touched only once the whole string exists.
 */
#include "cli/help.h"

#include <algorithm>

#include "cli/usage.h"

namespace budgora::cmd {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
  return s;
}

// Text already at or over the width comes back whole; the test also keeps the unsigned subtraction
// from wrapping.
std::string rpad(const std::string& s, size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// Recursive, so a group counts when something runnable lies at any depth below it. A hidden child
// cuts off its whole subtree.
bool hasAvailable(const Command& c) {
  for (const auto& k : c.commands())
    if (!k->isHidden() && (k->runnable() || hasAvailable(*k))) return true;
  return false;
}

std::string useLine(const Command& c) {
  // The parent's path goes in front because use() also carries the argument words: "budgora" and
  // "help [command]" give "budgora help [command] [flags]".
  std::string line = c.parent() ? c.parent()->path() + " " + c.use() : c.use();
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

}  // namespace

std::string flagPlaceholder(const Flag& f, std::string& help) {
  auto open = help.find('`');
  if (open != std::string::npos) {
    auto close = help.find('`', open + 1);
    if (close != std::string::npos) {
      std::string word = help.substr(open + 1, close - open - 1);
      // For "write to `file` now" the quotes are at 9 and 14, so the word is "file" and the help
      // becomes "write to file now". A lone backquote stays in the text and the kind decides
      // instead.
      help = help.substr(0, open) + word + help.substr(close + 1);
      return word;
    }
  }
  switch (f.kind()) {
    case FlagKind::Bool:
      return "";
    case FlagKind::Text:
      return "string";
    case FlagKind::Int:
      return "int";
    case FlagKind::Duration:
      return "duration";
    case FlagKind::TextList:
      return "strings";
  }
  return "";
}

namespace {

std::string commandList(const std::vector<const Command*>& cmds, size_t pad) {
  std::string out;
  for (const Command* k : cmds) out += "\n  " + rpad(k->name(), pad) + " " + k->shortHelp();
  return out;
}

}  // namespace

std::vector<const Command*> availableCommands(const Command& c) {
  std::vector<const Command*> out;
  for (const auto& k : c.commands()) {
    if (k->isHidden()) continue;
    // A command named "help" is listed even if it is not runnable, but not if it is hidden. The
    // pointers are borrowed from the command tree.
    if (k->runnable() || hasAvailable(*k) || k->name() == "help") out.push_back(k.get());
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Command* a, const Command* b) { return a->name() < b->name(); });
  return out;
}

std::vector<FlagLine> flagLines(const std::vector<const Flag*>& flags, const Command* helpFor) {
  std::vector<FlagLine> lines;
  for (const Flag* f : flags) {
    if (f->hidden()) continue;
    FlagLine l;
    l.shorthand = f->shorthandChar();
    l.name = f->name();
    l.help = f->help();
    // Edits l.help in place, so it runs before the default is appended: a backquote in a default
    // must not be read as a placeholder.
    l.placeholder = flagPlaceholder(*f, l.help);
    const std::string& d = f->defaultText();
    // "0" counts as zero for an Int only; a Text flag whose default is "0" still shows it.
    bool zero = d.empty() || d == "false" || d == "[]" ||
                (f->kind() == FlagKind::Int && d == "0") ||
                (f->kind() == FlagKind::Duration && d == "0s");
    if (!zero) l.help += " (default " + (f->kind() == FlagKind::Text ? quote(d) : d) + ")";
    lines.push_back(std::move(l));
  }
  if (helpFor) lines.push_back({'h', "help", "", "help for " + helpFor->name()});
  std::sort(lines.begin(), lines.end(),
            [](const FlagLine& a, const FlagLine& b) { return a.name < b.name; });
  return lines;
}

std::string flagUsages(const std::vector<FlagLine>& lines) {
  std::vector<std::string> names;
  size_t width = 0;
  for (const FlagLine& l : lines) {
    // Without a shorthand, six spaces stand in for "  -q, ", so the long names line up.
    std::string n =
        l.shorthand ? std::string("  -") + l.shorthand + ", --" + l.name : "      --" + l.name;
    if (!l.placeholder.empty()) n += " " + l.placeholder;
    width = std::max(width, n.size());
    names.push_back(std::move(n));
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Continuation lines of a help text start under its first line.
    std::string help;
    for (char ch : lines[i].help) {
      if (ch == '\n')
        help.append(1, '\n').append(width + 3, ' ');
      else
        help += ch;
    }
    // "      --timeout duration" is 24 wide, so if it is the widest, help starts after 27
    // characters. Trimming drops the padding of a flag without help.
    out += trimRight(rpad(names[i], width) + "   " + help) + "\n";
  }
  return out;
}

std::string plainHelp(const Command& c) {
  std::string out;
  std::string desc = trimRight(c.longHelpText().empty() ? c.shortHelp() : c.longHelpText());
  if (!desc.empty()) out += desc + "\n\n";

  auto subs = availableCommands(c);
  out += "Usage:";
  if (c.runnable()) out += "\n  " + useLine(c);
  if (!subs.empty()) out += "\n  " + c.path() + " [command]";
  if (!c.aliasList().empty()) {
    out += "\n\nAliases:\n  " + c.name();
    for (const auto& a : c.aliasList()) out += ", " + a;
  }
  if (!c.exampleText().empty()) out += "\n\nExamples:\n" + trimRight(c.exampleText());

  if (!subs.empty()) {
    // The width is taken over all subcommands, so columns line up across groups too.
    size_t pad = 11;
    for (const Command* k : subs) pad = std::max(pad, k->name().size());
    if (c.groups().empty()) {
      out += "\n\nAvailable Commands:" + commandList(subs, pad);
    } else {
      for (const Group& g : c.groups()) {
        std::vector<const Command*> in;
        for (const Command* k : subs)
          if (k->groupID() == g.id) in.push_back(k);
        if (in.empty()) continue;
        std::string title = g.title.ends_with(":") ? g.title : g.title + ":";
        out += "\n\n" + title + commandList(in, pad);
      }
      // Commands whose group ID matches no declared group are still listed, under their own
      // heading.
      std::vector<const Command*> rest;
      for (const Command* k : subs) {
        bool grouped = std::any_of(c.groups().begin(), c.groups().end(),
                                   [&](const Group& g) { return g.id == k->groupID(); });
        if (!grouped) rest.push_back(k);
      }
      if (!rest.empty()) out += "\n\nAdditional Commands:" + commandList(rest, pad);
    }
  }

  std::vector<const Flag*> local;
  for (const auto& f : c.localFlags()) local.push_back(f.get());
  // Never an empty section, since passing the command adds its help entry. The inherited flags
  // pass null so that entry is not repeated.
  out += "\n\nFlags:\n" + trimRight(flagUsages(flagLines(local, &c)));
  auto inherited = flagLines(c.inheritedFlags(), nullptr);
  if (!inherited.empty()) out += "\n\nGlobal Flags:\n" + trimRight(flagUsages(inherited));

  if (!subs.empty())
    out += "\n\nUse \"" + c.path() + " [command] --help\" for more information about a command.";
  return out + "\n";
}

void printPlainHelp(Command& c) {
  c.out() << plainHelp(c);
  c.out().flush();
}

std::unique_ptr<Command> newHelpCmd() {
  auto c = Command::make("help [command]", "Help about any command");
  c->longHelp(
      "Prints the help of any command: its usage, subcommands and flags.\n"
      "Give the command as you would type it: budgora help expenses add");
  c->run([](const Context&, Command& cmd, std::vector<std::string> args) -> Result<> {
    // Without arguments this stays the root. Otherwise each word descends one level, and an
    // unknown word is reported against the deepest command reached.
    Command* target = &cmd.root();
    for (const std::string& a : args) {
      Command* next = target->findChild(a);
      if (!next)
        return fail(usagef(*target, "unknown command {} for {}", quote(a), quote(target->path())));
      target = next;
    }
    target->printHelp();
    return {};
  });
  return c;
}

}  // namespace budgora::cmd
