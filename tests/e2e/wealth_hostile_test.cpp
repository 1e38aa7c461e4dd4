// Outside text in every field the account, asset and market printers show,
// through a pipe and at a terminal: none of its controls reaches the output
// and no text adds a line of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/ledger_support.h"
#include "support/hostile.h"
#include "support/pty.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;
using hostile::Escapes;

namespace {

// Puts hostile text into accounts, assets and market answers, runs the commands that print them
// and searches the output for leaks. sendable() keeps the texts marked as fit for JSON, since they
// travel in JSON documents. SetUp builds one record of each kind per text, seeding the ledger
// records and serving the market ones as prepared answers. That one-to-one match lets the pipe
// test derive line counts from texts_.size().
std::vector<hostile::Text> sendable() {
  std::vector<hostile::Text> out;
  for (const auto& h : hostile::texts())
    if (h.json) out.push_back(h);
  return out;
}

// Counts newline characters, so an unfinished last line is left out: "a\nb" gives 1.
size_t lineCount(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

class WealthHostile : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal failure in the base SetUp only returns from that function; without this check the
    // seeding would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    jsonx::Array accounts, balances, assets, values, quotes, found;
    texts_ = sendable();
    for (size_t i = 0; i < texts_.size(); ++i) {
      const std::string& t = texts_[i].text;
      const std::string account = fixedId('a', 100 + int(i)), asset = fixedId('e', 100 + int(i));
      jsonx::Object a, b, s, v, q, f;
      a.set("id", account);
      a.set("name", t);
      a.set("institution", t);
      a.set("last4", t);
      // Even rows get a real currency and odd rows the hostile text, so the printers meet both.
      a.set("currency", i % 2 ? t : "EUR");
      b.set("accountId", account);
      b.set("asOf", "2026-01-01");
      b.set("balance", "10.00");
      b.set("note", t);
      b.set("createdAt", "x");
      s.set("id", asset);
      s.set("name", t);
      // The reverse of the currency rule: a row has hostile text in its kind or in its currency,
      // not in both.
      s.set("kind", i % 2 ? "stock" : t);
      s.set("symbol", t);
      s.set("exchange", t);
      s.set("note", t);
      s.set("currency", i % 2 ? t : "EUR");
      s.set("paidAmount", "5.00");
      s.set("accountId", account);
      s.set("available", true);
      v.set("assetId", asset);
      v.set("asOf", "2026-01-01");
      v.set("value", "7.00");
      v.set("source", t);
      v.set("note", t);
      v.set("createdAt", "x");
      // The symbol stays plain here so that the tests can name it as an argument; search results
      // carry hostile symbols instead.
      q.set("symbol", "S" + std::to_string(i));
      q.set("name", t);
      q.set("currency", t);
      q.set("price", "1.00");
      q.set("priceDate", t);
      q.set("priceTime", t);
      f.set("symbol", t);
      f.set("name", t);
      f.set("exchange", t);
      f.set("currency", t);
      f.set("kind", t);
      accounts.push_back(std::move(a));
      balances.push_back(std::move(b));
      assets.push_back(std::move(s));
      values.push_back(std::move(v));
      quotes.push_back(std::move(q));
      found.push_back(std::move(f));
    }
    jsonx::Object doc;
    doc.set("accounts", std::move(accounts));
    doc.set("account-balances", std::move(balances));
    doc.set("assets", std::move(assets));
    doc.set("asset-values", std::move(values));
    auto r = sb_->seed(doc);
    ASSERT_TRUE(r) << r.error().message();
    jsonx::Object q, f;
    q.set("items", std::move(quotes));
    f.set("items", std::move(found));
    // The prepared answer holds every quote whatever symbols are asked for, which is why asking
    // for S0, S1 and S2 yields texts_.size() + 1 lines.
    answer("GET", "/api/v1/market/quotes", 200, output::toJSON(q));
    answer("GET", "/api/v1/market/search", 200, output::toJSON(f));
  }

  std::vector<hostile::Text> texts_;
};

TEST_F(WealthHostile, InAPipe) {
  // Account 100 is row 0, with EUR as its currency; asset 101 is row 1, with hostile text there.
  // Each has one seeded balance or value, hence 2 lines for a history.
  const std::string first = fixedId('a', 100), asset = fixedId('e', 101);
  struct Case {
    std::vector<std::string> args;
    size_t lines;  // 0: not counted
  } cases[] = {
      {{"accounts"}, 0},
      {{"accounts", "show", first}, 0},
      {{"accounts", "balance", "history", first}, 2},
      {{"assets"}, 0},
      {{"assets", "show", asset}, 0},
      {{"assets", "value", "history", asset}, 2},
      {{"market", "quote", "S0", "S1", "S2"}, texts_.size() + 1},
      {{"market", "search", "x"}, texts_.size() + 1},
      {{"networth"}, 0},
  };
  for (const auto& k : cases) {
    auto r = run(k.args);
    ASSERT_EQ(r.code, 0) << k.args[0] << " " << k.args.back() << ": " << r.err;
    EXPECT_EQ(hostile::leak(r.out, Escapes::none), "") << k.args.back() << "\n" << r.out;
    EXPECT_EQ(hostile::leak(errLines(r.err), Escapes::none), "") << r.err;
    if (k.lines) {
      EXPECT_EQ(lineCount(r.out), k.lines) << k.args.back() << "\n" << r.out;
    }
  }
  // The table is the header and one row per account.
  auto r = run({"accounts"});
  // Cuts at the first blank line and keeps the newline that ends the last row. With no blank line,
  // npos + 1 wraps to 0, the cut is empty and the check fails.
  EXPECT_EQ(lineCount(r.out.substr(0, r.out.find("\n\n") + 1)), texts_.size() + 1) << r.out;
}

TEST_F(WealthHostile, AtATerminal) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"accounts"}, {"assets"}, {"market", "quote", "S0", "S1"}}) {
    auto r = testpty::Run(terminal(args));
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_EQ(r->exitCode, 0) << r->output;
    std::string shown = r->output;
    // Carriage return plus erase-line is no SGR sequence, so it is removed before the leak check;
    // 4 is its length in bytes.
    for (size_t at; (at = shown.find("\r\x1b[K")) != std::string::npos;) shown.erase(at, 4);
    EXPECT_EQ(hostile::leak(shown, Escapes::sgr), "") << args[0] << "\n" << shown;
  }
}

}  // namespace
