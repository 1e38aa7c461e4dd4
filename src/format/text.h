// Text and layout: dots, bars, headings, one-line texts, lists, tables and
// detail rows. Nothing here knows a command; every outside text is cleaned.
#pragma once

#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "jsonx/jsonx.h"
#include "ui/ui.h"

namespace budgora::cmd {

// A style of a Term (&ui::Term::Dim, &ui::Term::Green, ...).
using Style = std::string (ui::Term::*)(std::string_view) const;

// A piece of one terminal line. Any text becomes a cell only cleaned to one
// line (ui::CleanLine), so no outside text reaches a table or a detail view
// with a control, escape, line break or bidirectional control in it; escape
// codes get in only through `styled`, `dot` and `bar`, which make their own.
class cell {
 public:
  cell() = default;
  cell(std::string_view text) : s_(ui::CleanLine(text)) {}
  cell(const std::string& text) : cell(std::string_view(text)) {}
  cell(const char* text) : cell(std::string_view(text)) {}

  const std::string& str() const { return s_; }
  bool empty() const { return s_.empty(); }

  cell& operator+=(const cell& more) {
    s_ += more.s_;
    return *this;
  }
  friend cell operator+(cell a, const cell& b) { return a += b; }
  friend bool operator==(const cell& a, std::string_view b) { return a.s_ == b; }
  friend std::ostream& operator<<(std::ostream& w, const cell& c) { return w << c.s_; }

 private:
  struct made {};
  cell(made, std::string s) : s_(std::move(s)) {}
  friend cell styled(const ui::Term& t, Style style, const cell& inner);
  friend cell dot(const ui::Term& t, std::string_view colorName);
  friend cell bar(const ui::Term& t, int width, std::string_view colorName, double share);

  std::string s_;
};

// `inner` in a style of `t` (unchanged without colour).
cell styled(const ui::Term& t, Style style, const cell& inner);

// ---- Text and layout ----

// A dot in the category colour and a space; empty without colour.
cell dot(const ui::Term& t, std::string_view colorName);
// A share bar `width` cells wide ("█" filled, "░" rest); empty without colour.
// A share above 1 draws in red.
cell bar(const ui::Term& t, int width, std::string_view colorName, double share);
// The text (cleaned to one line) in Bold and a line break.
void heading(std::ostream& w, const ui::Term& t, std::string_view text);
// ui::Clean.
std::string clean(std::string_view s);
// Cleaned, white space folded to single spaces, truncated to n code points.
std::string one(std::string_view s, int n);
// Words filled into lines of at most `width` bytes, each line starting with
// `indent`.
std::string wrapText(std::string_view s, int width, std::string_view indent);
// The first text that is not blank, untrimmed; "" when none.
std::string firstNonEmpty(std::initializer_list<std::string_view> texts);
// Double-quoted (inner quotes escaped) when it holds a space, tab or quote.
std::string quoteArg(std::string_view s);
// Each value's default text: a text as is, a number as its text, true/false.
std::vector<std::string> strList(const jsonx::Array& values);
// "", "a", "a or b", "a, b or c".
std::string orList(const std::vector<std::string>& items);
// True for a blank text or "none" in any case (flags that clear a field).
bool clears(std::string_view s);

// A text table: columns come from the headers; extra cells are ignored and
// missing ones empty. Columns in `right` are right-aligned. Every cell is a
// `cell`, so a text cannot break its row or forge another.
struct table {
  std::vector<std::string> headers;
  std::vector<std::vector<cell>> rows;
  std::set<int> right;

  // Header line (Dim) and one line per row, columns two spaces apart, widths
  // by visible width, no trailing spaces.
  void print(std::ostream& w, const ui::Term& t) const;
};

// The detail-view layout: each label (Dim with colour) padded to the longest
// label's byte length plus two, then the value, one line per row on `out`.
// `app` forwards its method of the same name here with its output Term.
void printTwoCol(const ui::Term& out, const std::vector<std::pair<std::string, cell>>& rows);
// The page footer (cleaned to one line) on `out`, dimmed with colour, with the
// next-page hint when the page has a "nextCursor". `app` forwards its method
// here.
void moreLine(const ui::Term& out, const jsonx::Value& page, std::string_view text);

}  // namespace budgora::cmd
