// Human output: a writer with one colour decision per stream, the styles and
// marks printers use, width-aware text helpers, a box drawer, a JSON colouriser
// and the progress spinner. Plain output (pipes, files, agent shells, NO_COLOR)
// never carries an escape code: every style returns its text unchanged then.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace budgora::ui {

class Spinner;

// Looks up an environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> ProcessEnv(const char* name);

// Whether escape codes may be written to the stream with this handle, decided
// from NO_COLOR, CLICOLOR_FORCE, TERM, the agent-shell variables and whether the
// handle is a terminal. A negative handle never gets colour.
bool ColorFor(int fd, const EnvLookup& env = ProcessEnv);

class Term {
 public:
  // Equivalent to Nowhere().
  Term();

  std::ostream* W;  // never null; the discard stream for Nowhere()
  bool Color = false;

  // The handle the colour decision was made for, or -1.
  int fd() const { return fd_; }

  // The handle is valid and is a terminal.
  bool IsTerminal() const;
  // The terminal's column count (capped at 100), or 80 when unknown.
  int Width() const;

  // Writes to W as is (the caller cleans outside text first).
  void Write(std::string_view s) const;
  // Writes s and a line break.
  void Println(std::string_view s = {}) const;
  void Flush() const;

  std::string Bold(std::string_view s) const;
  std::string Dim(std::string_view s) const;
  std::string Underline(std::string_view s) const;
  std::string Red(std::string_view s) const;
  std::string Green(std::string_view s) const;
  std::string Yellow(std::string_view s) const;
  std::string Magenta(std::string_view s) const;
  std::string Accent(std::string_view s) const;
  std::string AccentBold(std::string_view s) const;

  // Marked lines: the mark is always present, coloured only with Color.
  std::string Success(std::string_view s) const;  // "✓ " + Code(s)
  std::string Fail(std::string_view s) const;     // "✗ " + Code(s)
  std::string Warn(std::string_view s) const;     // "! " + Code(s)
  std::string Note(std::string_view s) const;     // "· " + Dim(s)

  // With colour, `text` between backtick pairs becomes Accent and loses its
  // backticks; without colour the text is unchanged.
  std::string Code(std::string_view s) const;

  // A rounded box around `lines` with `title` in its top border; every line of
  // the result ends with a line break.
  std::string Box(std::string_view title, const std::vector<std::string>& lines) const;

  // `raw` re-indented with two spaces (and coloured when Color is on), or
  // Clean(raw) when it is not valid JSON.
  std::string JSON(std::string_view raw) const;

  // Starts a spinner with `label` on W. Without colour it is already finished
  // and writes nothing. The label is kept to one line and loses every control
  // but this Term's own styles, so a caller cleans any outside part of it
  // before styling it.
  Spinner Spin(std::string_view label) const;

  // Outside bytes that are meant to arrive unchanged (a service's answer
  // printed as it came): as they are on a pipe or in a file, cleaned when the
  // handle is a terminal, which would act on their controls.
  std::string Verbatim(std::string_view bytes) const;

 private:
  friend Term New(std::ostream& w, int fd);
  friend Term NewWithColor(std::ostream& w, bool color);
  friend Term Nowhere();
  Term(std::ostream* w, bool color, int fd) : W(w), Color(color), fd_(fd) {}
  int fd_ = -1;
};

// A Term on `w`. `fd` is the operating-system handle `w` writes to, or -1 when
// `w` is not an operating-system file (then colour is off).
Term New(std::ostream& w, int fd = -1);
// std::cout on handle 1 and std::cerr on handle 2.
Term Stdout();
Term Stderr();
// A Term whose colour is fixed by the caller, not by a terminal (no handle).
Term NewWithColor(std::ostream& w, bool color);
// A Term that discards everything and has no colour.
Term Nowhere();

// A progress line animated on a Term's writer by its own thread. Copies share
// one spinner; it is stopped by Stop or when the last copy goes away.
class Spinner {
 public:
  Spinner();  // already finished
  // Stops the animation and waits until its line is cleared. Safe to call any
  // number of times and from several threads at once.
  void Stop() const;
  // Whether this spinner ever animates (false for one made without colour).
  bool Active() const;

  struct State;

 private:
  friend class Term;
  explicit Spinner(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

// The spinner's frames and the pieces of one frame, exposed for tests.
inline constexpr std::string_view kSpinnerFrames[] = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                      "⠴", "⠦", "⠧", "⠇", "⠏"};
inline constexpr std::chrono::milliseconds kSpinnerInterval{80};
// "7s" below a minute, else "1:05".
std::string SpinnerElapsed(std::chrono::steady_clock::duration d);
// "\r\x1b[K" + Accent(frame) + " " + label, and the elapsed time from 3 s on.
std::string SpinnerLine(const Term& t, int frame, std::string_view label,
                        std::chrono::steady_clock::duration elapsed);

// The text without C0 controls other than line feed and tab, without DEL, C1
// controls and bidirectional controls (U+202A-U+202E, U+2066-U+2069);
// malformed UTF-8 bytes become U+FFFD. The text itself when clean.
std::string Clean(std::string_view s);
// Clean for a text that must stay on one line (a table cell, a detail value, a
// message): each line feed, tab, U+2028 and U+2029 also becomes one space.
std::string CleanLine(std::string_view s);
// CleanLine that keeps the colour and weight sequences styles make (ESC "["
// digits and ";" then "m"), for a label styled after its outside parts were
// cleaned.
std::string CleanLineKeepingStyles(std::string_view s);
// Code points, not counting ESC "[" ... final-byte sequences. A malformed byte
// counts as one.
int VisibleWidth(std::string_view s);
// Spaces appended until VisibleWidth(s) reaches width.
std::string Pad(std::string_view s, int width);
// More than n code points: the first n-1 (trailing spaces removed) + "…".
std::string Truncate(std::string_view s, int n);
// Word-wrapped to width minus the indent's code points (at least 20), each
// non-empty line prefixed with indent.
std::string Wrap(std::string_view s, int width, std::string_view indent);

}  // namespace budgora::ui
