// The expense commands on a real terminal: the coloured table (short dim ids,
// category dots, green refunds, long descriptions cut) and the question that
// delete asks before it changes anything.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;

namespace {

// Ids are shared by the seed and both tests, so the expected text and request paths name the same
// rows the sandbox holds.
const std::string kShop = fixedId('e', 1), kBack = fixedId('e', 2), kHotel = fixedId('e', 3),
                  kLong = fixedId('e', 4);
// 76 characters long, twice the 38 columns the table is expected to leave for a description.
const std::string kLongText =
    "A very long description of a weekly shop that goes on and on past the column";

class ExpensesTerminal : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check
    // seeding would go on against a sandbox that may not be up.
    if (HasFatalFailure()) return;
    seed(R"({"expenses": [
      {"id": ")" +
         kShop + R"(", "occurredOn": "2024-03-05", "description": "Weekly shop",
       "amount": "10.00", "categoryId": ")" +
         kGroceries + R"("},
      {"id": ")" +
         kBack + R"(", "occurredOn": "2024-03-04", "description": "Shoes back",
       "amount": "2.50", "kind": "refund", "categoryId": ")" +
         kShopping + R"("},
      {"id": ")" +
         kHotel + R"(", "occurredOn": "2024-03-03", "description": "Hotel",
       "amount": "92.00", "originalCurrency": "USD", "originalAmount": "100.00",
       "fxRate": "0.92", "categoryId": ")" +
         kTravel + R"("},
      {"id": ")" +
         kLong + R"(", "occurredOn": "2024-03-02", "description": ")" + kLongText + R"(",
       "amount": "1.00", "owner": "other", "otherLabel": "Ana"}]})");
  }
};

}  // namespace

// Expected pieces are built with the program's own ui helpers and searched for in the raw terminal
// output, so column padding is not checked here.
TEST_F(ExpensesTerminal, ColouredTable) {
  auto r = testpty::Run(terminal({"expenses", "list", "--month", "2024-03", "--owner", "all"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  const std::string& out = r->output;

  std::ostringstream sink;
  // Colour is forced on because a string stream is not a terminal.
  ui::Term t = ui::NewWithColor(sink, true);
  for (const auto& id : {kShop, kBack, kHotel, kLong}) {
    EXPECT_NE(out.find(t.Dim(id.substr(0, 8))), std::string::npos) << id << "\n" << out;
    EXPECT_EQ(out.find(id), std::string::npos) << id << "\n" << out;
  }
  // The summary nets the refund and counts the "not mine" row: 10.00 - 2.50 + 92.00 + 1.00 =
  // 100.50. The "(not mine: Ana)" suffix follows the cut, so the 38 columns cover the description
  // alone.
  const std::pair<std::string, std::string> parts[] = {
      {"header", t.Dim("DATE")},
      {"category dot", "\x1b[32m●\x1b[0m Groceries"},
      {"refund", t.Green("-€2.50")},
      {"typed amount", t.Dim("$100.00 → ") + "€92.00"},
      {"cut description", ui::Truncate(kLongText, 38) + t.Dim(" (not mine: Ana)")},
      {"summary", t.Dim("4 expenses · net €100.50")},
  };
  for (const auto& [what, text] : parts)
    EXPECT_NE(out.find(text), std::string::npos) << what << ": " << text << "\n" << out;
  // Guards the expected value itself: the cut text must fill exactly 38 columns.
  EXPECT_EQ(ui::VisibleWidth(ui::Truncate(kLongText, 38)), 38);
  EXPECT_EQ(out.find(kLongText), std::string::npos) << out;
}

// At a terminal delete asks; only a yes deletes.
TEST_F(ExpensesTerminal, DeleteAsksFirst) {
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  const std::string prompt = t.Yellow("?") + " Delete 2 expense(s)?" + t.Dim(" [y/N] ");
  // A bare Enter counts as no. The yes comes last because the seed is made once per test, not per
  // row, and that answer removes both expenses.
  struct Case {
    std::string answer;
    int code;
    bool deleted;
  } cases[] = {{"n\n", 1, false}, {"\n", 1, false}, {"Y\n", 0, true}};
  for (const auto& k : cases) {
    sb_->clearLog();
    auto p = testpty::Pty::Spawn(terminal({"expenses", "delete", kShop, kBack}));
    ASSERT_TRUE(p.has_value()) << p.error();
    // Once the prompt is on screen the program is waiting for input, so an empty log here shows
    // that nothing was sent before the answer.
    ASSERT_TRUE(p->ReadUntil(prompt)) << p->Output();
    EXPECT_TRUE(sb_->requests().empty()) << k.answer;
    ASSERT_TRUE(p->Write(k.answer));
    auto o = p->Wait();
    EXPECT_EQ(o.exitCode, k.code) << k.answer << o.output;
    // Only the first id's request is counted; the lookups after the loop cover both expenses.
    EXPECT_EQ(sb_->requests("DELETE", "/api/v1/expenses/" + kShop).size(), k.deleted ? 1u : 0u);
    if (!k.deleted) {
      EXPECT_NE(o.output.find("cancelled; nothing was changed"), std::string::npos) << o.output;
    }
  }
  EXPECT_EQ(storedExpense(kShop), nullptr);
  EXPECT_EQ(storedExpense(kBack), nullptr);
}
