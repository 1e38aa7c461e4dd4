// Every formatter that shows outside text, fed the texts an attacker would
// send: nothing of their controls reaches the output, and a one-line piece
// stays on its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "format/format.h"
#include "support/hostile.h"

namespace budgora::cmd {
namespace {

using hostile::Escapes;
using hostile::leak;

struct Terms {
  std::ostringstream sink;
  ui::Term plain = ui::NewWithColor(sink, false);
  ui::Term color = ui::NewWithColor(sink, true);
};

// Each formatter's output for one outside text, on one Term.
std::vector<std::pair<std::string, std::string>> oneLinePieces(const ui::Term& t,
                                                               const std::string& s) {
  jsonx::Object item;
  item.set("amount", s);
  item.set("kind", "refund");
  jsonx::Object page;
  page.set("nextCursor", s);
  std::ostringstream more, head;
  moreLine(ui::NewWithColor(more, t.Color), page, s);
  heading(head, t, s);
  std::string footer = more.str(), title = head.str();
  footer.pop_back();  // the line's own break
  title.pop_back();
  return {
      {"cell", cell(s).str()},
      {"styled", styled(t, &ui::Term::Dim, s).str()},
      {"money currency", money("12.50", s)},
      {"money amount", money(s, "EUR")},
      {"moneyShort", moneyShort(s, s)},
      {"amountCell", amountCell(t, item, s).str()},
      {"signed", signed_(t, "12", s).str()},
      {"signedMoney", signedMoney("-1", s)},
      {"signedPlain", signedPlain("1", s)},
      {"signedPct", signedPct(s)},
      {"colorSigned", colorSigned(t, "-1", s).str()},
      {"roundWhole", roundWhole(s)},
      {"friendlyTime", friendlyTime(s)},
      {"shortDate", shortDate(s)},
      {"monthName", monthName(s)},
      {"one", one(s, 20)},
      {"moreLine", footer},
      {"heading", title},
  };
}

TEST(FormatHostile, OneLinePiecesCarryNoControl) {
  Terms t;
  for (const auto& h : hostile::texts()) {
    for (const auto& [what, out] : oneLinePieces(t.plain, h.text))
      EXPECT_EQ(leak(out, Escapes::none, true), "") << h.name << " through " << what;
    for (const auto& [what, out] : oneLinePieces(t.color, h.text))
      EXPECT_EQ(leak(out, Escapes::sgr, true), "") << h.name << " through " << what << " (colour)";
  }
}

// The layouts: a text in any cell or value cannot add a line of its own.
TEST(FormatHostile, TablesAndDetailRowsKeepTheirLines) {
  Terms t;
  for (const auto& h : hostile::texts()) {
    for (const ui::Term* term : {&t.plain, &t.color}) {
      const Escapes esc = term->Color ? Escapes::sgr : Escapes::none;
      std::ostringstream w;
      table tb{{"A", "B"}, {{h.text, h.text}, {"x", styled(*term, &ui::Term::Green, h.text)}}, {1}};
      tb.print(w, *term);
      const std::string rows = w.str();
      EXPECT_EQ(leak(rows, esc), "") << h.name;
      EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3) << h.name << "\n" << rows;

      std::ostringstream d;
      printTwoCol(ui::NewWithColor(d, term->Color), {{"Name", h.text}, {"Amount", "€1"}});
      const std::string lines = d.str();
      EXPECT_EQ(leak(lines, esc), "") << h.name;
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << h.name << "\n" << lines;
    }
  }
}

// What the cleaning leaves: the visible text, with a space where a line
// break or tab was, so the words stay apart.
TEST(FormatHostile, WhatIsLeft) {
  Terms t;
  EXPECT_EQ(cell("Lunch\nAmount       €9.50"), "Lunch Amount       €9.50");
  EXPECT_EQ(cell("\x1b]0;owned\x07title"), "]0;ownedtitle");
  EXPECT_EQ(cell("abc\u202Egnp.exe\u2066x\u2069"), "abcgnp.exex");
  EXPECT_EQ(money("1234.5", "E\x1b[2JUR"), "1,234.5 E[2JUR");
  EXPECT_EQ(money("1234.5", "usd"), "$1,234.5");  // a known code is still its symbol
  EXPECT_EQ(money("12\n.5", "SEK"), "12 .5 SEK");
  // Styles still style a cleaned text, and joined cells keep their codes.
  EXPECT_EQ(styled(t.color, &ui::Term::Dim, "a\tb"), "\x1b[2ma b\x1b[0m");
  EXPECT_EQ(dot(t.color, "groc") + "x\ny", "\x1b[32m●\x1b[0m x y");
}

}  // namespace
}  // namespace budgora::cmd
