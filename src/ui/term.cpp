// The Term: its colour decision, terminal queries, writing and the styles.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace budgora::ui {
namespace {

// Accepts and drops every byte without ever failing, so a Term with nowhere to
// write can be used like any other, from any thread.
class DiscardBuf : public std::streambuf {
 protected:
  // not_eof turns the end-of-file value into another one, so the stream does not see a failure and
  // set its bad state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Function-local statics are initialised once even with several threads, and buf is built first,
// so it outlives the stream that points to it.
std::ostream& discardStream() {
  static DiscardBuf buf;
  static std::ostream stream(&buf);
  return stream;
}

bool nonEmpty(const EnvLookup& env, const char* name) {
  const std::optional<std::string> v = env(name);
  return v && !v->empty();
}

// A non-empty value in one of these turns colour off even on a terminal, unless CLICOLOR_FORCE has
// already turned it on.
constexpr const char* kAgentShells[] = {"CLAUDECODE", "CODEX_SANDBOX", "GEMINI_CLI",
                                        "CURSOR_AGENT"};

// Empty text gets no codes. The closing code resets all attributes, so a styled piece inside s
// also ends the outer style for what follows it. The 7 reserved bytes are 2 for the opening, 1 for
// 'm' and 4 for the reset.
std::string styled(bool color, std::string_view code, std::string_view s) {
  if (!color || s.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size() + code.size() + 7);
  out += "\x1b[";
  out += code;
  out += 'm';
  out += s;
  out += "\x1b[0m";
  return out;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

std::optional<std::string> ProcessEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// The first rule that applies decides, so the order matters: NO_COLOR wins over CLICOLOR_FORCE,
// which in turn wins over a dumb TERM and over output that is not a terminal. A CLICOLOR_FORCE
// that is empty or "0" is ignored.
bool ColorFor(int fd, const EnvLookup& env) {
  if (fd < 0) return false;
  if (nonEmpty(env, "NO_COLOR")) return false;
  if (const auto force = env("CLICOLOR_FORCE"); force && !force->empty() && *force != "0") {
    return true;
  }
  if (env("TERM").value_or("") == "dumb") return false;
  for (const char* name : kAgentShells) {
    if (nonEmpty(env, name)) return false;
  }
  return isatty(fd) == 1;
}

Term::Term() : W(&discardStream()), Color(false), fd_(-1) {}

Term New(std::ostream& w, int fd) { return Term(&w, ColorFor(fd), fd < 0 ? -1 : fd); }
Term Stdout() { return New(std::cout, STDOUT_FILENO); }
Term Stderr() { return New(std::cerr, STDERR_FILENO); }
Term NewWithColor(std::ostream& w, bool color) { return Term(&w, color, -1); }
Term Nowhere() { return Term(); }

bool Term::IsTerminal() const { return fd_ >= 0 && isatty(fd_) == 1; }

std::string Term::Verbatim(std::string_view bytes) const {
  return IsTerminal() ? Clean(bytes) : std::string(bytes);
}

int Term::Width() const {
  if (!IsTerminal()) return 80;
  winsize ws{};
  // A width of zero counts as unknown, like a failed query. Wide terminals are capped, so 213
  // columns give 100.
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return 80;
  return std::min<int>(ws.ws_col, 100);
}

void Term::Write(std::string_view s) const {
  W->write(s.data(), static_cast<std::streamsize>(s.size()));
}

void Term::Println(std::string_view s) const {
  Write(s);
  W->put('\n');
}

void Term::Flush() const { W->flush(); }

std::string Term::Bold(std::string_view s) const { return styled(Color, "1", s); }
std::string Term::Dim(std::string_view s) const { return styled(Color, "2", s); }
std::string Term::Underline(std::string_view s) const { return styled(Color, "4", s); }
std::string Term::Red(std::string_view s) const { return styled(Color, "31", s); }
std::string Term::Green(std::string_view s) const { return styled(Color, "32", s); }
std::string Term::Yellow(std::string_view s) const { return styled(Color, "33", s); }
std::string Term::Magenta(std::string_view s) const { return styled(Color, "35", s); }
std::string Term::Accent(std::string_view s) const { return styled(Color, "36", s); }
std::string Term::AccentBold(std::string_view s) const { return styled(Color, "1;36", s); }

std::string Term::Success(std::string_view s) const { return Green("✓") + " " + Code(s); }
std::string Term::Fail(std::string_view s) const { return Red("✗") + " " + Code(s); }
std::string Term::Warn(std::string_view s) const { return Yellow("!") + " " + Code(s); }
std::string Term::Note(std::string_view s) const { return Dim("·") + " " + Dim(s); }

// Text between paired backticks is accented and loses them; an unpaired last one is kept, so in "a
// `b` c `d" b is styled and " c `d" stays as it is. Without colour the backticks all stay.
std::string Term::Code(std::string_view s) const {
  if (!Color || std::count(s.begin(), s.end(), '`') < 2) return std::string(s);
  std::string out;
  std::size_t i = 0;
  while (true) {
    const std::size_t open = s.find('`', i);
    // Without an opening backtick close becomes npos too; searching from npos + 1 would wrap to 0
    // and start over.
    const std::size_t close = open == std::string_view::npos ? open : s.find('`', open + 1);
    if (close == std::string_view::npos) {
      out.append(s.substr(i));
      return out;
    }
    out.append(s.substr(i, open - i));
    out += Accent(s.substr(open + 1, close - open - 1));
    i = close + 1;
  }
}

std::string Term::Box(std::string_view title, const std::vector<std::string>& lines) const {
  const int tw = VisibleWidth(title);
  // b is the width between the two sides: the widest text plus two spaces on each side. A title of
  // 5 columns and a line of 10 give b = 14, and the top edge fills it with 1 + 1 + 5 + 1 + 6, the
  // last being b - tw - 3 dashes.
  int b = tw + 4;
  for (const std::string& l : lines) b = std::max(b, VisibleWidth(l) + 4);
  const std::string side = Dim("│");
  const std::string blank = side + std::string(static_cast<std::size_t>(b), ' ') + side + "\n";

  std::string out =
      Dim("╭") + Dim("─") + " " + Bold(title) + " " + Dim(repeat("─", b - tw - 3) + "╮") + "\n";
  out += blank;
  for (const std::string& l : lines) out += side + "  " + Pad(l, b - 2) + side + "\n";
  out += blank;
  out += Dim("╰" + repeat("─", b) + "╯") + "\n";
  return out;
}

}  // namespace budgora::ui
