// Man pages, written from the command tree at build time: budgora(1) and one
// page per top-level command, so that `man budgora-expenses` says what
// `budgora expenses --help` says.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fmt/format.h>

#include "cli/help.h"
#include "cmd/help/help.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

// Text for roff: backslashes and minus signs escaped, `code` in bold, every
// non-ASCII character as a named code point so no input encoding is assumed.
std::string roff(std::string_view s) {
  // Turns help text into one line of roff source. The result never holds a newline, so callers can
  // put it straight after a macro or inside quotes on a `.SS` line.
  std::string out;
  bool bold = false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    if (ch == '\\') {
      out += "\\e";
    } else if (ch == '-') {
      out += "\\-";
    } else if (ch == '`') {
      // The first backtick opens bold and the next closes it: "`a`" becomes \fBa\fR. Closing goes
      // back to roman, not to the font before, so text already inside another font would lose it.
      out += bold ? "\\fR" : "\\fB";
      bold = !bold;
    } else if (ch == '\n' || ch == '\t') {
      // Line breaks become spaces, which is also why the check for a leading "." or "'" further
      // down needs to look only at the first character of the result.
      out += ' ';
    } else if (ch < 0x20 || ch == 0x7f) {
      // our own help texts hold none; dropped rather than passed to roff
    } else if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      // The lead byte of a UTF-8 sequence tells its length and holds the top bits of the code
      // point. A stray continuation byte (0x80 to 0xBF) gets length 1 and becomes U+FFFD, the
      // replacement character.
      int len = ch >= 0xf0 ? 4 : ch >= 0xe0 ? 3 : ch >= 0xc0 ? 2 : 1;
      uint32_t cp = len == 4 ? ch & 0x07 : len == 3 ? ch & 0x0f : len == 2 ? ch & 0x1f : 0xfffd;
      // Takes six bits from each following byte and moves `i` past it; a sequence cut off by the
      // end of the text just stops early. Example: "é" is C3 A9, so 0x03 shifted by six, with 0x29
      // added, gives 0xE9, written as \[u00E9].
      for (int k = 1; k < len && i + 1 < s.size(); ++k) cp = (cp << 6) | (s[++i] & 0x3f);
      out += fmt::format("\\[u{:04X}]", cp);
    }
  }
  // An unpaired backtick must not let bold run on into the text that follows on the page.
  if (bold) out += "\\fR";
  // A line that begins with a control character would be read as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Undoes the hard wrapping of help texts: consecutive lines are joined with a space, and blank
// lines separate paragraphs. "a\nb\n\nc" gives {"a b", "c"}; empty text gives no paragraphs.
std::vector<std::string> paragraphs(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Indentation is dropped because roff breaks the line at a leading space. A line of only
    // blanks, or only "\r", counts as empty.
    size_t lead = line.find_first_not_of(" \t\r");
    if (lead == std::string_view::npos) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before the next paragraph
      // is collected in it.
      cur.clear();
    } else {
      if (!cur.empty()) cur += ' ';
      cur.append(line.substr(lead));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // The last paragraph has no blank line after it to push it out.
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// `afterHeading`: the text starts right below .SH or .SS, where a paragraph
// macro would be redundant.
std::string description(const Command& c, bool afterHeading) {
  // Falls back to the short help when a command has no long one, so a section is not left blank
  // for lack of a long text.
  std::string out;
  const std::string& text = c.longHelpText().empty() ? c.shortHelp() : c.longHelpText();
  for (const std::string& p : paragraphs(text)) {
    if (!out.empty() || !afterHeading) out += ".PP\n";
    out += roff(p) + "\n";
  }
  return out;
}

// The root is the one command without a parent. File names, page titles and cross references all
// take the name from here, so they stay in step.
std::string pageName(const Command& top) {
  return top.parent() ? "budgora-" + top.name() : "budgora";
}

// One `.TP` entry per flag. The macro takes the next input line as the tag and what follows as the
// indented body, so the name and its placeholder have to stay on a single line.
std::string flagList(const std::vector<const Flag*>& flags, const Command* helpFor) {
  std::string out;
  for (const FlagLine& l : flagLines(flags, helpFor)) {
    // This dash is escaped by hand because the piece does not pass through roff(). With shorthand
    // o, name output and placeholder file, the tag reads \fB\-o\fR, \fB\-\-output\fR \fIfile\fR.
    std::string name = l.shorthand ? std::string("\\fB\\-") + l.shorthand + "\\fR, " : "";
    name += "\\fB" + roff("--" + l.name) + "\\fR";
    if (!l.placeholder.empty()) name += " \\fI" + roff(l.placeholder) + "\\fR";
    out += ".TP\n" + name + "\n" + roff(l.help) + "\n";
  }
  return out;
}

// The pointers are borrowed from the command, which has to outlive the list.
std::vector<const Flag*> localFlags(const Command& c) {
  std::vector<const Flag*> out;
  for (const auto& f : c.localFlags()) out.push_back(f.get());
  return out;
}

// Sets the lines in an indented no-fill block, so each stays on its own line as typed. Blank lines
// are dropped, and text without a usable line gives an empty string, which lets a caller leave out
// the heading too.
std::string examples(std::string_view text, bool afterHeading) {
  std::string out;
  size_t start = 0;
  std::string lines;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? text.size() - start : nl - start);
    size_t lead = line.find_first_not_of(' ');
    // The leading spaces go because `.RS 4` already indents the block.
    if (lead != std::string_view::npos) lines += roff(line.substr(lead)) + "\n";
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (!lines.empty())
    out = std::string(afterHeading ? "" : ".PP\n") + ".RS 4\n.nf\n" + lines + ".fi\n.RE\n";
  return out;
}

// Every command below `c` that help would list, parents first.
void eachSubcommand(const Command& c, const std::function<void(const Command&)>& visit) {
  // A command that helpSubcommands() leaves out takes its whole subtree with it, since the
  // recursion goes only through the commands returned here.
  for (const Command* k : helpSubcommands(c)) {
    visit(*k);
    eachSubcommand(*k, visit);
  }
}

std::string useLine(const Command& c) { return helpUseLine(c); }

// One row of the ENVIRONMENT section. `name` may list several variables, separated by commas, that
// share one description.
struct EnvVar {
  const char* name;
  const char* what;
};
// Every variable the program reads.
constexpr EnvVar kEnvironment[] = {
    {"BUDGORA_API_URL", "The Budgora server URL when --api-url is not given."},
    {"BUDGORA_CONFIG_DIR",
     "The configuration directory (default: $XDG_CONFIG_HOME/budgora, else ~/.config/budgora)."},
    {"BUDGORA_CLI_CREDENTIAL_STORE",
     "\"file\" keeps the login in a file in the configuration directory instead of the desktop "
     "keyring."},
    {"BUDGORA_CLI_DEBUG", "When set, debug lines (beginning \"debug: \") go to standard error."},
    {"BUDGORA_NO_AUTO_UPDATE",
     "Any non-empty value turns the background update off; `budgora update` still works."},
    {"BUDGORA_DOWNLOADS_URL", "The release download server."},
    {"BUDGORA_RELEASE_PUBKEY",
     "An additional release key, trusted only for a download server on a loopback host."},
    {"NO_COLOR", "When set, output is never coloured."},
    {"CLICOLOR_FORCE", "When set, output is coloured even when it is not a terminal."},
    {"TERM", "\"dumb\" turns colour off."},
    {"CLAUDECODE, CODEX_SANDBOX, GEMINI_CLI, CURSOR_AGENT",
     "Set in the shells of AI coding agents; any of them turns colour off."},
    {"XDG_CONFIG_HOME, HOME",
     "Where the configuration directory is when BUDGORA_CONFIG_DIR is not set."},
    {"BROWSER", "The program `budgora login` opens the sign-in page with."},
    {"DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR", "How the desktop keyring is reached."},
    {"HTTPS_PROXY, https_proxy, ALL_PROXY, all_proxy, NO_PROXY, no_proxy",
     "Proxies for requests to the service."},
    {"GOBIN, GOPATH, CARGO_INSTALL_ROOT, CARGO_HOME",
     "Where source-package tools install programs; a program there does not update itself."},
};

// The sections that are the same on every page; both rootPage() and commandPage() append them.
std::string commonSections() {
  std::string out = ".SH EXIT STATUS\n";
  constexpr std::pair<int, const char*> kCodes[] = {
      {0, "Success."},
      {1,
       "The operation failed: the service said no, a tool returned an error, or a "
       "confirmation was refused."},
      {2, "Usage error: a bad command, flag, argument or environment setting."},
      {3, "Login needed: run `budgora login`."},
      {4, "Rate limited: wait, then retry."},
      {5, "Network or server error, time-out, or interruption."},
  };
  for (const auto& [code, what] : kCodes) out += fmt::format(".TP\n.B {}\n{}\n", code, roff(what));
  out += ".SH ENVIRONMENT\n";
  for (const EnvVar& v : kEnvironment)
    out += ".TP\n.B " + roff(v.name) + "\n" + roff(v.what) + "\n";
  out += ".SH FILES\n";
  // The paths are written to the page as they stand and only the descriptions go through roff(),
  // so a dash in a path must be escaped here by hand.
  constexpr std::pair<const char*, const char*> kFiles[] = {
      {"~/.config/budgora/", "The configuration directory (mode 0700)."},
      {"~/.config/budgora/credentials\\-ACCOUNT.json",
       "The login, when BUDGORA_CLI_CREDENTIAL_STORE=file (mode 0600)."},
      {"~/.config/budgora/refresh\\-ACCOUNT.lock", "Taken while the login is refreshed."},
      {"~/.config/budgora/names\\-*.json",
       "The names shell completion offers, per server (mode 0600)."},
      {"~/.config/budgora/update\\-state.json, update\\-state.lock, update.lock, update.log",
       "The background update's state, locks and log."},
  };
  for (const auto& [path, what] : kFiles)
    out += std::string(".TP\n.I ") + path + "\n" + roff(what) + "\n";
  return out;
}

// Builds the `.TH` line that must come before the other macros: title, section 1, date, source and
// manual name. For budgora-expenses the title is BUDGORA\-EXPENSES.
std::string header(const std::string& name, const std::string& version, const std::string& date) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return fmt::format(".TH {} 1 \"{}\" \"budgora {}\" \"User Commands\"\n", roff(upper), date,
                     roff(version));
}

// The root page, the cross references and the set of files all start from this list, so a page
// named under SEE ALSO is also written.
std::vector<const Command*> topLevel(const Command& root) { return helpSubcommands(root); }

// `self` is null for the root page; other pages name budgora(1) first and leave themselves out.
std::string seeAlso(const Command& root, const Command* self) {
  std::vector<std::string> refs;
  if (self) refs.push_back("\\fBbudgora\\fR(1)");
  for (const Command* k : topLevel(root))
    if (k != self) refs.push_back("\\fB" + roff(pageName(*k)) + "\\fR(1)");
  std::string out = ".SH SEE ALSO\n";
  // Each reference sits on its own input line, with a comma after all but the last.
  for (size_t i = 0; i < refs.size(); ++i) out += refs[i] + (i + 1 < refs.size() ? ",\n" : "\n");
  return out;
}

std::string rootPage(const Command& root, const std::string& date) {
  std::string out = header("budgora", root.globals().version, date);
  // Tools such as whatis and apropos index this section and expect the form "name \- description"
  // on one line.
  out += ".SH NAME\nbudgora \\- " + roff(root.shortHelp()) + "\n";
  out += ".SH SYNOPSIS\n.B budgora\n.I command\n.RI [ flags ]\n";
  out += ".SH DESCRIPTION\n" + description(root, true);
  out += ".SH COMMANDS\n";
  auto subs = topLevel(root);
  // Commands appear under the group whose id they carry, in the order of the groups, so a new
  // top-level command needs the id of one of these groups to be listed here.
  for (const Group& g : root.groups()) {
    std::string rows;
    for (const Command* k : subs)
      if (k->groupID() == g.id)
        rows += ".TP\n\\fB" + roff(useLine(*k)) + "\\fR\n" + roff(k->shortHelp()) + " See \\fB" +
                roff(pageName(*k)) + "\\fR(1).\n";
    // A group without any visible command gets no heading.
    if (!rows.empty()) out += ".SS \"" + roff(g.title) + "\"\n" + rows;
  }
  out += ".SH OPTIONS\n" + flagList(localFlags(root), &root);
  out += commonSections();
  out += ".SH EXAMPLES\n" +
         examples("budgora login\nbudgora home\nbudgora guide\nbudgora expenses --help", true);
  return out + seeAlso(root, nullptr);
}

// Puts a top-level command and its whole subtree on one page, because commands further down have
// no page of their own.
std::string commandPage(const Command& root, const Command& top, const std::string& date) {
  std::string out = header(pageName(top), root.globals().version, date);
  out += ".SH NAME\n" + roff(pageName(top)) + " \\- " + roff(top.shortHelp()) + "\n";
  out += ".SH SYNOPSIS\n";
  std::vector<std::string> uses;
  // A command that only groups others cannot be run by itself and so has no line in the synopsis.
  if (top.runnable()) uses.push_back(useLine(top));
  eachSubcommand(top, [&](const Command& k) {
    if (k.runnable()) uses.push_back(useLine(k));
  });
  // `.br` goes before each use but the first; without it roff would fill the lines into one
  // paragraph.
  for (size_t i = 0; i < uses.size(); ++i) out += (i ? ".br\n" : "") + roff(uses[i]) + "\n";
  out += ".SH DESCRIPTION\n" + description(top, true);
  if (!top.aliasList().empty()) {
    std::string names;
    for (const auto& a : top.aliasList()) names += (names.empty() ? "" : ", ") + a;
    out += ".PP\nAlso called: " + roff(names) + ".\n";
  }
  // Collected apart from the page, so that the COMMANDS heading is left out when nothing is below
  // `top`.
  std::string commands;
  eachSubcommand(top, [&](const Command& k) {
    commands += ".SS \"" + roff(k.path()) + "\"\n";
    if (k.runnable()) commands += "\\fB" + roff(useLine(k)) + "\\fR\n";
    // A runnable command has its use line above, so its description needs a `.PP` to start a new
    // paragraph; otherwise the text stands right under `.SS`.
    commands += description(k, !k.runnable());
    if (!k.aliasList().empty()) {
      std::string names;
      for (const auto& a : k.aliasList()) names += (names.empty() ? "" : ", ") + a;
      commands += ".PP\nAlso called: " + roff(names) + ".\n";
    }
    if (auto own = localFlags(k); !own.empty())
      commands += ".PP\nFlags:\n" + flagList(own, nullptr);
    commands += examples(k.exampleText(), false);
  });
  if (!commands.empty()) out += ".SH COMMANDS\n" + commands;
  out += ".SH OPTIONS\n" + flagList(localFlags(top), &top);
  out += ".PP\nGlobal flags:\n" + flagList(top.inheritedFlags(), nullptr);
  out += commonSections();
  if (std::string ex = examples(top.exampleText(), true); !ex.empty()) out += ".SH EXAMPLES\n" + ex;
  return out + seeAlso(root, &top);
}

// The page's date: SOURCE_DATE_EPOCH for a reproducible build, else today.
std::string pageDate() {
  std::time_t when = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    long long v = std::strtoll(epoch, &end, 10);
    // Used only if the whole value is a number of zero or more; anything else leaves the current
    // time in place. 1700000000 gives 2023-11-14.
    if (end && *end == '\0' && v >= 0) when = static_cast<std::time_t>(v);
  }
  std::tm tm{};
  // UTC, so the same epoch gives the same date whatever the time zone of the build machine.
  gmtime_r(&when, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace

// Returns pairs of file name and page text, the root page first. The date is read once, so pages
// built across midnight still agree.
std::vector<std::pair<std::string, std::string>> manPages(const Command& root) {
  const std::string date = pageDate();
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("budgora.1", rootPage(root, date));
  for (const Command* k : topLevel(root))
    out.emplace_back(pageName(*k) + ".1", commandPage(root, *k, date));
  return out;
}

std::unique_ptr<Command> newManCmd() {
  auto c = Command::make("__man <dir>", "Write the man pages into a directory (build step)");
  c->hidden();
  c->args(exactly(1));
  c->run([](const Context&, Command& cmd, std::vector<std::string> args) -> Result<> {
    const std::string& dir = args[0];
    // A directory that is already there is fine. Only the last part of the path is made, so its
    // parent must exist.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
      return fail(output::failure(output::Exit::Failed,
                                  fmt::format("cannot make {}: {}", dir, std::strerror(errno))));
    // Stops at the first page that cannot be written; pages written before it stay on disk.
    for (const auto& [name, text] : manPages(cmd.root())) {
      std::ofstream f(dir + "/" + name, std::ios::binary | std::ios::trunc);
      f << text;
      // Closed before the check because the text is buffered: an error such as a full disk may
      // show only when it is flushed.
      f.close();
      if (!f)
        return fail(
            output::failure(output::Exit::Failed, fmt::format("cannot write {}/{}", dir, name)));
    }
    return {};
  });
  return c;
}

}  // namespace budgora::cmd
