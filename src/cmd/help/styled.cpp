// The styled help layout. The parser's plain help stays the form scripts see;
// this one is only for people at a colour terminal.
#include <algorithm>

#include "cli/help.h"
#include "cmd/help/help.h"

namespace budgora::cmd {

namespace {

// Paragraphs at blank lines, each on one line.
std::vector<std::string> paragraphs(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  size_t start = 0;
  auto flush = [&] {
    // A moved-from string has no promised content, so it is cleared before the next paragraph
    // starts.
    if (!cur.empty()) out.push_back(std::move(cur));
    cur.clear();
  };
  // The bound includes the end of the text, so the piece after a final newline is handled as one
  // more blank line.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
      flush();
    } else {
      if (!cur.empty()) cur += ' ';
      cur.append(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  flush();
  return out;
}

// `width` is the widest plain name. The name is coloured before it is padded, so the padding has
// to count visible columns and not the colour codes.
std::string commandRows(const ui::Term& t, const std::vector<const Command*>& cmds, int width) {
  std::string out;
  for (const Command* k : cmds)
    out += "  " + ui::Pad(t.Accent(k->name()), width) + "   " + t.Code(k->shortHelp()) + "\n";
  return out;
}

// An empty text, a switch that is off and an empty list tell the reader nothing, so they get no
// suffix; a default of 50 gives " (default 50)".
std::string defaultSuffix(const Flag& f) {
  const std::string& d = f.defaultText();
  if (d.empty() || d == "false" || d == "[]") return "";
  return " (default " + d + ")";
}

}  // namespace

std::vector<const Command*> helpSubcommands(const Command& c) {
  std::vector<const Command*> out;
  for (const Command* k : availableCommands(c))
    if (k->name() != "help") out.push_back(k);
  return out;
}

// The use text already starts with the command's name, so only the parent's path goes in front:
// "budgora files" and "list" give "budgora files list [flags]".
std::string helpUseLine(const Command& c) {
  std::string line = c.parent() ? c.parent()->path() + " " + c.use() : c.use();
  // Every command has at least -h/--help.
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string highlightCmd(const ui::Term& t, std::string_view text) {
  size_t lead = std::min(text.find_first_not_of(' '), text.size());
  std::string out(text.substr(0, lead));
  std::string_view rest = text.substr(lead);
  if (rest.starts_with("budgora")) return out + t.Accent(rest);
  // The two added characters are the bar and its space, which stay with the dim part. In "echo x |
  // budgora call" the accent starts at "budgora".
  if (size_t bar = rest.find("| budgora"); bar != std::string_view::npos)
    return out + t.Dim(rest.substr(0, bar + 2)) + t.Accent(rest.substr(bar + 2));
  return std::string(text);
}

std::string styledFlags(const ui::Term& t, const std::vector<const Flag*>& flags,
                        const Command* helpFor) {
  struct Row {
    std::string name, cell, help;
  };
  // Rows are gathered before any is printed, since the column width depends on all of them and the
  // help row has to be sorted in among the flags.
  std::vector<Row> rows;
  for (const Flag* f : flags) {
    if (f->hidden()) continue;
    std::string help = f->help();
    std::string placeholder = flagPlaceholder(*f, help);
    // A flag without a short form gets four spaces, the width of "-x, ", so that the long names
    // line up.
    std::string cell = f->shorthandChar()
                           ? std::string("-") + f->shorthandChar() + ", --" + f->name()
                           : "    --" + f->name();
    if (!placeholder.empty()) cell += " " + placeholder;
    rows.push_back({f->name(), std::move(cell), help + defaultSuffix(*f)});
  }
  if (helpFor) rows.push_back({"help", "-h, --help", "help for " + helpFor->name()});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.name < b.name; });
  int width = 0;
  for (const Row& r : rows) width = std::max(width, ui::VisibleWidth(r.cell));
  // The 5 is the two spaces before the cell plus the three after it: with cells 20 wide, further
  // help lines start after 25 spaces.
  const std::string indent(static_cast<size_t>(width) + 5, ' ');
  std::string out;
  for (const Row& r : rows) {
    std::string wrapped = ui::Wrap(r.help, t.Width(), indent);
    // The first line follows its cell directly, so the indent that wrapping gave it is taken off
    // again.
    if (wrapped.starts_with(indent)) wrapped.erase(0, indent.size());
    out += "  " + ui::Pad(t.Accent(r.cell), width) + "   " + t.Dim(wrapped) + "\n";
  }
  return out;
}

std::string styledHelp(const ui::Term& t, const Command& c) {
  const bool root = c.parent() == nullptr;
  std::string out = "\n";
  if (root)
    out += t.AccentBold("budgora") + " " + t.Dim(c.globals().version) + "  " + t.Dim("·") + "  " +
           c.shortHelp() + "\n\n";
  else
    out += t.AccentBold(c.path()) + "\n\n";

  auto paras = paragraphs(c.longHelpText().empty() ? c.shortHelp() : c.longHelpText());
  for (size_t i = 0; i < paras.size(); ++i) {
    if (i) out += "\n";
    out += t.Code(ui::Wrap(paras[i], t.Width(), "  ")) + "\n";
  }

  auto subs = helpSubcommands(c);
  out += "\n" + t.Bold("Usage") + "\n";
  // A command that runs by itself and also has subcommands gets both usage lines.
  if (c.runnable()) out += "  " + highlightCmd(t, helpUseLine(c)) + "\n";
  if (!subs.empty()) out += "  " + highlightCmd(t, c.path() + " <command>") + "\n";

  if (!subs.empty()) {
    // Measured over all subcommands and not per group, so the descriptions line up down the whole
    // page.
    int width = 0;
    for (const Command* k : subs) width = std::max(width, ui::VisibleWidth(k->name()));
    // With groups, a command is listed under the group whose id it carries; without them, only
    // commands that carry no group id are listed.
    if (!c.groups().empty()) {
      for (const Group& g : c.groups()) {
        std::vector<const Command*> in;
        for (const Command* k : subs)
          if (k->groupID() == g.id) in.push_back(k);
        std::string title = g.title;
        if (title.ends_with(":")) title.pop_back();
        out += "\n" + t.Bold(title) + "\n" + commandRows(t, in, width);
      }
    } else {
      std::vector<const Command*> loose;
      for (const Command* k : subs)
        if (k->groupID().empty()) loose.push_back(k);
      out += "\n" + t.Bold("Commands") + "\n" + commandRows(t, loose, width);
    }
  }

  if (std::string ex = c.exampleText(); !ex.empty()) {
    while (ex.ends_with('\n')) ex.pop_back();
    out += "\n" + t.Bold("Examples") + "\n";
    size_t start = 0;
    // highlightCmd judges a text by how it begins, so the examples go through it one line at a
    // time.
    while (true) {
      size_t nl = ex.find('\n', start);
      out += highlightCmd(t, std::string_view(ex).substr(
                                 start, nl == std::string::npos ? std::string::npos : nl - start)) +
             "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }

  std::vector<const Flag*> local;
  for (const auto& f : c.localFlags()) local.push_back(f.get());
  // Passing the command adds the help row here; the inherited flags pass null, so that row is
  // printed once.
  out += "\n" + t.Bold("Flags") + "\n" + styledFlags(t, local, &c);
  std::vector<const Flag*> inherited = c.inheritedFlags();
  // The heading is left out when every inherited flag is hidden, as nothing would stand under it.
  if (std::any_of(inherited.begin(), inherited.end(), [](const Flag* f) { return !f->hidden(); }))
    out += "\n" + t.Bold("Global flags") + "\n" + styledFlags(t, inherited, nullptr);

  out += "\n";
  if (!subs.empty()) {
    out += t.Dim("Run ") + t.Accent(c.path() + " <command> --help") +
           t.Dim(" for details on a command.") + "\n";
    if (root)
      out += t.Dim("New here? Sign in with ") + t.Accent("budgora login") + t.Dim(", then try ") +
             t.Accent("budgora home") + t.Dim(".") + "\n";
    out += "\n";
  }
  return out;
}

void installHelp(Command& root) {
  // Colour is judged when help is shown, on the stream the command has at that moment, not when
  // this is installed.
  root.setHelpFn([](Command& c) {
    ui::Term t = ui::New(c.out(), c.outFd());
    if (!t.Color) return printPlainHelp(c);
    t.Write(styledHelp(t, c));
    t.Flush();
  });
}

}  // namespace budgora::cmd
