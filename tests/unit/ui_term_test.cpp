/*
 * Checks what a Term decides about its output and the exact text it produces. Handles supplies a
 * real pseudo-terminal and a pipe for the colour, width and cleaning decisions that depend on the
 * file descriptor, and fakeEnv supplies variables without touching the process environment. The
 * styling cases need no terminal: they fix the colour choice through NewWithColor and compare the
 * returned strings, escape codes included.
 */
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "ui/ui.h"

namespace budgora::ui {
namespace {

// A terminal (the far side of a fresh pty) and a pipe, closed on scope exit.
struct Handles {
  int master = -1, tty = -1, pipeRead = -1, pipeWrite = -1;
  Handles() {
    winsize ws{};
    ws.ws_row = 24;
    // Wider than the 100-column cap, so the width test sees the cap at work before any resize.
    ws.ws_col = 200;
    if (openpty(&master, &tty, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "openpty";
    int p[2];
    if (pipe(p) != 0) ADD_FAILURE() << "pipe";
    pipeRead = p[0];
    pipeWrite = p[1];
  }
  ~Handles() {
    for (int fd : {master, tty, pipeRead, pipeWrite})
      if (fd >= 0) close(fd);
  }
  // Both ends of a pty share one window size, so setting it on the master changes what the tty
  // side reports.
  void setCols(unsigned short cols) const {
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = cols;
    ioctl(master, TIOCSWINSZ, &ws);
  }
};

// The returned lookup owns the map. A missing name gives nullopt while a variable set to "" gives
// an empty string, so the cases can tell unset from empty.
EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(UiColorFor, DecidesPerHandleInOrder) {
  Handles h;
  enum Target { kTty, kPipe, kNone };
  struct Case {
    std::map<std::string, std::string> env;
    Target target;
    bool want;
  };
  // The order shows in the pairs: NO_COLOR beats CLICOLOR_FORCE, which in turn beats TERM=dumb,
  // the agent variables and the pipe. Empty values count as unset, and CLICOLOR_FORCE=0 merely
  // fails to force: a terminal keeps its colour. Without a handle even forcing gives none.
  const Case cases[] = {
      {{}, kTty, true},
      {{}, kPipe, false},
      {{{"TERM", "xterm-256color"}}, kTty, true},
      {{{"NO_COLOR", "1"}}, kTty, false},
      {{{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}, kTty, false},
      {{{"NO_COLOR", ""}}, kTty, true},
      {{{"CLICOLOR_FORCE", "1"}}, kPipe, true},
      {{{"CLICOLOR_FORCE", "0"}}, kPipe, false},
      {{{"CLICOLOR_FORCE", "0"}}, kTty, true},
      {{{"CLICOLOR_FORCE", ""}}, kPipe, false},
      {{{"TERM", "dumb"}}, kTty, false},
      {{{"TERM", "dumb"}, {"CLICOLOR_FORCE", "1"}}, kPipe, true},
      {{{"CLAUDECODE", "1"}}, kTty, false},
      {{{"CODEX_SANDBOX", "seatbelt"}}, kTty, false},
      {{{"GEMINI_CLI", "1"}}, kTty, false},
      {{{"CURSOR_AGENT", "1"}}, kTty, false},
      {{{"CLAUDECODE", ""}}, kTty, true},
      {{{"CLAUDECODE", "1"}, {"CLICOLOR_FORCE", "1"}}, kTty, true},
      {{{"CLICOLOR_FORCE", "1"}}, kNone, false},
  };
  for (const Case& c : cases) {
    const int fd = c.target == kTty ? h.tty : c.target == kPipe ? h.pipeWrite : -1;
    std::string desc;
    for (const auto& [k, v] : c.env) desc += k + "=" + v + " ";
    EXPECT_EQ(ColorFor(fd, fakeEnv(c.env)), c.want) << desc << "target " << c.target;
  }
}

TEST(UiTerm, OtherWritersHaveNoHandleAndNoColour) {
  std::ostringstream os;
  const Term t = New(os);
  EXPECT_FALSE(t.Color);
  EXPECT_EQ(t.fd(), -1);
  EXPECT_FALSE(t.IsTerminal());
  EXPECT_EQ(t.Width(), 80);
  t.Println(t.Bold("x"));
  EXPECT_EQ(os.str(), "x\n");
}

TEST(UiTerm, WidthOfTerminalIsCappedAndPipeIs80) {
  Handles h;
  std::ostringstream os;
  const Term tty = New(os, h.tty);
  EXPECT_TRUE(tty.IsTerminal());
  EXPECT_EQ(tty.Width(), 100);
  // The same Term reports the new size, so the width is read at each call and not stored at
  // construction. A terminal that reports 0 columns falls back to 80, like a pipe.
  h.setCols(60);
  EXPECT_EQ(tty.Width(), 60);
  h.setCols(0);
  EXPECT_EQ(tty.Width(), 80);
  const Term pipe = New(os, h.pipeWrite);
  EXPECT_FALSE(pipe.IsTerminal());
  EXPECT_EQ(pipe.Width(), 80);
}

// Bytes meant to arrive unchanged do so on a pipe or in a file; a terminal
// gets them cleaned whatever the colour decision (NO_COLOR, TERM=dumb and the
// agents' shells turn colour off, not the terminal's reading of controls).
TEST(UiTerm, VerbatimBytesAreCleanedOnlyForATerminal) {
  Handles h;
  std::ostringstream os;
  // The literal is split after \x9b because a hex escape takes every hex digit that follows and
  // would swallow "31". The bytes e2 80 ae are U+202E, the right-to-left override.
  const std::string hostile =
      "{\"a\":\"\x1b]0;owned\x07\x1b[2J\xc2\x9b"
      "31m\xe2\x80\xaez\"}\n\tx";
  // Only the control bytes and the override are dropped. Printable remains such as "[2J" stay, and
  // so do the newline and tab, because this text may span lines.
  const std::string clean = "{\"a\":\"]0;owned[2J31mz\"}\n\tx";
  EXPECT_EQ(New(os, h.tty).Verbatim(hostile), clean);
  // Colour is on here but there is no terminal handle, so the bytes pass unchanged: the handle
  // decides, not the colour.
  EXPECT_EQ(NewWithColor(os, true).Verbatim(hostile), hostile);
  EXPECT_EQ(New(os, h.pipeWrite).Verbatim(hostile), hostile);
  EXPECT_EQ(New(os).Verbatim(hostile), hostile);
}

TEST(UiTerm, NowhereDiscardsEverything) {
  const Term t = Nowhere();
  const Term d;
  EXPECT_FALSE(t.Color);
  EXPECT_FALSE(d.Color);
  t.Println("dropped");
  t.Flush();
  // The dropped write must not put the stream into a failed state, so callers can print to it like
  // any other.
  EXPECT_TRUE(t.W->good());
  EXPECT_FALSE(t.Spin("x").Active());
}

TEST(UiStyles, WrapWithCodesOnlyWithColourAndText) {
  std::ostringstream os;
  const Term on = NewWithColor(os, true);
  const Term off = NewWithColor(os, false);
  using Style = std::string (Term::*)(std::string_view) const;
  struct Case {
    // A pointer to member lets one table drive every style through both Terms.
    Style style;
    const char* code;
  };
  const Case cases[] = {
      {&Term::Bold, "1"},     {&Term::Dim, "2"},     {&Term::Underline, "4"},
      {&Term::Red, "31"},     {&Term::Green, "32"},  {&Term::Yellow, "33"},
      {&Term::Magenta, "35"}, {&Term::Accent, "36"}, {&Term::AccentBold, "1;36"},
  };
  for (const Case& c : cases) {
    // The outer parentheses are required, because a call binds tighter than the .* operator. Empty
    // text gets no codes at all, so no stray reset is written.
    EXPECT_EQ((on.*c.style)("hi"), std::string("\x1b[") + c.code + "mhi\x1b[0m") << c.code;
    EXPECT_EQ((on.*c.style)(""), "") << c.code;
    EXPECT_EQ((off.*c.style)("hi"), "hi") << c.code;
  }
}

TEST(UiStyles, MarksAreAlwaysWritten) {
  std::ostringstream os;
  const Term on = NewWithColor(os, true);
  const Term off = NewWithColor(os, false);
  EXPECT_EQ(off.Success("saved `x`"), "✓ saved `x`");
  EXPECT_EQ(off.Fail("no"), "✗ no");
  EXPECT_EQ(off.Warn("careful"), "! careful");
  EXPECT_EQ(off.Note("fyi"), "· fyi");
  // With colour the message also goes through backtick highlighting, which removes the ticks;
  // without colour they stay, as in the first check.
  EXPECT_EQ(on.Success("run `a`"), "\x1b[32m✓\x1b[0m run \x1b[36ma\x1b[0m");
  EXPECT_EQ(on.Fail("no"), "\x1b[31m✗\x1b[0m no");
  EXPECT_EQ(on.Warn("careful"), "\x1b[33m!\x1b[0m careful");
  EXPECT_EQ(on.Note("fyi"), "\x1b[2m·\x1b[0m \x1b[2mfyi\x1b[0m");
}

TEST(UiCode, HighlightsBacktickPairs) {
  std::ostringstream os;
  const Term on = NewWithColor(os, true);
  const Term off = NewWithColor(os, false);
  struct Case {
    std::string in, wantOn;
  };
  // A tick without a partner is kept, as before the last "c", while a pair with nothing between it
  // vanishes. Without colour the input comes back untouched, even the empty pair.
  const Case cases[] = {
      {"run `budgora login` now", "run \x1b[36mbudgora login\x1b[0m now"},
      {"a ` b", "a ` b"},
      {"``empty", "empty"},
      {"`a` and `b` and `c", "\x1b[36ma\x1b[0m and \x1b[36mb\x1b[0m and `c"},
      {"no ticks", "no ticks"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(on.Code(c.in), c.wantOn) << c.in;
    EXPECT_EQ(off.Code(c.in), c.in) << c.in;
  }
}

TEST(UiBox, DrawsAroundLinesOfEqualWidth) {
  std::ostringstream os;
  const Term off = NewWithColor(os, false);
  // The longest line is 11 columns; two blanks on each side make 15 between the borders, and the
  // title rule is filled out to the same 15.
  EXPECT_EQ(off.Box("Hi", {"a", "longer line"}),
            "╭─ Hi ──────────╮\n"
            "│               │\n"
            "│  a            │\n"
            "│  longer line  │\n"
            "│               │\n"
            "╰───────────────╯\n");
  // With no lines the title sets the width: "─ Title ─" is 9 columns, and both blank padding rows
  // remain.
  EXPECT_EQ(off.Box("Title", {}),
            "╭─ Title ─╮\n"
            "│         │\n"
            "│         │\n"
            "╰─────────╯\n");

  // With colour, and with escape codes inside the lines, every line still
  // measures b + 2 columns.
  const Term on = NewWithColor(os, true);
  const std::string box = on.Box("Plan", {on.Bold("Bold"), "plain text here"});
  std::istringstream lines(box);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    // The longest line, "plain text here", has 15 columns, plus 4 of padding makes 19, plus 2
    // borders. Counting bytes would fail, since the border characters and the codes take more
    // bytes than columns.
    EXPECT_EQ(VisibleWidth(line), 19 + 2) << line;
    ++n;
  }
  // Two borders, two padding rows and two content lines.
  EXPECT_EQ(n, 6);
  EXPECT_NE(box.find("\x1b[1mPlan\x1b[0m"), std::string::npos);
}

}  // namespace
}  // namespace budgora::ui
