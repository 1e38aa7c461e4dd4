// Outside text as an attacker would write it (escape codes, title changes,
// C1 controls, line breaks, bidirectional overrides) in every field the
// landed printers show, through a pipe and at a terminal: none of its
// controls reaches the output and no text adds a row of its own.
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

// The texts that can travel in the service's JSON.
std::vector<hostile::Text> sendable() {
  std::vector<hostile::Text> out;
  for (const auto& h : hostile::texts())
    if (h.json) out.push_back(h);
  return out;
}

// Currency codes are at most ten bytes to the service.
const std::vector<std::string> kShortCodes = {hostile::kDataColour + "X",
                                              "\x1b]0;t\x07",
                                              "U\xC2\x9BR",
                                              "US\nD",
                                              "\xE2\x80\xAE"
                                              "USD",
                                              "\xE2\x81\xA6"
                                              "EU\tR"};

// The user's main currency, which accompanies amounts in many views; it ends in a line break, so a
// printer that passed it on unchanged would split its row.
const std::string kCurrency = "E" + hostile::kDataColour + "U\xC2\x9B\x1b]0;t\x07R\xE2\x80\xAE\n";

// Counts line breaks, not lines: "a\nb" gives 1, and so does "a\n".
size_t lineCount(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

// What a terminal shows once the spinner's own "return and clear" is taken out.
std::string withoutSpinner(std::string s) {
  for (size_t at; (at = s.find("\r\x1b[K")) != std::string::npos;) s.erase(at, 4);
  return s;
}

// Seeds the sandbox with one category, one account and one expense for each sendable text, all
// three carrying that text. ids_ keeps the expense ids in that order, and its size is the number
// of rows the list tests expect.
class HostileText : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal failure in the base set-up returns here as usual, so without this check the seeding
    // would go on with a sandbox that may not be there.
    if (HasFatalFailure()) return;
    jsonx::Array cats, accounts, expenses;
    const auto texts = sendable();
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string& t = texts[i].text;
      // The same n goes into all three ids, so the first expense (n = 1, number 101) points to
      // category 101 and account 101, which hold its own text.
      const int n = int(i) + 1;
      jsonx::Object c, a, e;
      c.set("id", fixedId('c', 100 + n));
      c.set("name", t);
      c.set("colorKey", t);
      c.set("group", i % 2 ? "business" : "living");
      a.set("id", fixedId('a', 100 + n));
      a.set("name", t);
      e.set("id", fixedId('e', 100 + n));
      ids_.push_back(fixedId('e', 100 + n));
      e.set("occurredOn", "2024-03-10");
      e.set("description", t);
      e.set("note", t);
      e.set("amount", "9.50");
      e.set("categoryId", fixedId('c', 100 + n));
      e.set("accountId", fixedId('a', 100 + n));
      // There are six codes, so they repeat: the seventh expense (i = 6) gets the first one again.
      e.set("originalCurrency", kShortCodes[i % kShortCodes.size()]);
      e.set("originalAmount", "10.00");
      e.set("fxRate", "0.95");
      // Every second expense belongs to someone else, so that the label naming the other person is
      // hostile too.
      if (i % 2) {
        e.set("owner", "other");
        e.set("otherLabel", t);
      }
      cats.push_back(std::move(c));
      accounts.push_back(std::move(a));
      expenses.push_back(std::move(e));
    }
    jsonx::Object user;
    user.set("mainCurrency", kCurrency);
    // Uses the first two texts, so sendable() has to return at least two; AtATerminal relies on
    // the same.
    user.set("email", texts[0].text + "@example.com\n" + texts[1].text);
    jsonx::Object doc;
    doc.set("user", std::move(user));
    doc.set("categories", std::move(cats));
    doc.set("accounts", std::move(accounts));
    doc.set("expenses", std::move(expenses));
    auto r = sb_->seed(doc);
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a partly
    // seeded sandbox.
    ASSERT_TRUE(r) << r.error().message();
  }

  // A canned failure on a route whose message is the text.
  void failWith(const std::string& method, const std::string& path, const std::string& text) {
    jsonx::Object err, body;
    err.set("code", "DOWN");
    err.set("message", text);
    body.set("error", std::move(err));
    // The body has the form {"error": {"code": "DOWN", "message": text}}; the tests below expect
    // exit code 5 for its 503.
    answer(method, path, 503, output::toJSON(body));
  }

  std::vector<std::string> ids_;
};

// "--owner all" brings in the expenses marked as someone else's, without which the row count would
// not match ids_.
const std::vector<std::string> kListArgs = {"expenses", "list",    "--month",
                                            "2024-03",  "--owner", "all"};

}  // namespace

TEST_F(HostileText, ListInAPipe) {
  auto r = run(kListArgs);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(hostile::leak(r.out, Escapes::none), "") << r.out;
  EXPECT_EQ(hostile::leak(errLines(r.err), Escapes::none), "") << r.err;
  // The header, one row per expense, the footer: every row starts with its date.
  EXPECT_EQ(lineCount(r.out), ids_.size() + 2) << r.out;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  // The header has been read above, and the bound on i stops the loop before the footer, which has
  // no date.
  for (size_t i = 0; i < ids_.size() && std::getline(in, line); ++i)
    EXPECT_TRUE(line.starts_with("2024-03-10  ")) << line;
  // "Amount" starts a row in the detail view and never in the list, so finding it at the start of
  // a line means that a text broke out of its column.
  EXPECT_EQ(r.out.find("\nAmount"), std::string::npos) << r.out;
}

TEST_F(HostileText, DetailViewsInAPipe) {
  const std::vector<std::string> labels = {"Description", "Date",    "Amount",   "Original",
                                           "Category",    "Account", "Not mine", "Note",
                                           "Source",      "Added",   "ID"};
  for (const std::string& id : ids_) {
    auto r = run({"expenses", "get", id});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(hostile::leak(r.out, Escapes::none), "") << r.out;
    std::istringstream in(r.out);
    size_t amounts = 0;
    for (std::string line; std::getline(in, line);) {
      const bool known = std::any_of(labels.begin(), labels.end(), [&](const std::string& l) {
        return line.starts_with(l + " ");
      });
      // A text whose line break got through would leave its remainder on a line without a label.
      EXPECT_TRUE(known) << "a row no label starts: " << line << "\n" << r.out;
      if (line.starts_with("Amount ")) ++amounts;
    }
    // A text could also imitate a real label after its line break and pass the check above, so the
    // number of amount rows is checked as well.
    EXPECT_EQ(amounts, 1u) << r.out;
  }
}

TEST_F(HostileText, WhoamiAndWrites) {
  auto who = run({"whoami"});
  ASSERT_EQ(who.code, 0) << who.err;
  EXPECT_EQ(hostile::leak(who.out, Escapes::none), "") << who.out;
  // The email and the currency both contain line breaks, and the count stays at seven only if
  // neither adds a row.
  EXPECT_EQ(lineCount(who.out), 7u) << who.out;

  for (const auto& h : sendable()) {
    auto add = run({"expenses", "add", "3", h.text});
    ASSERT_EQ(add.code, 0) << h.name << ": " << add.err;
    EXPECT_EQ(hostile::leak(add.out, Escapes::none), "") << h.name << ": " << add.out;
    EXPECT_EQ(lineCount(add.out), 2u) << h.name << ": " << add.out;
  }
}

// The service's messages and its names inside ours stay one clean line; the
// JSON error document keeps the message exactly.
TEST_F(HostileText, ErrorLines) {
  for (const char* flag : {"--category", "--account"}) {
    auto r = run({"expenses", "list", flag, "nosuch"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(hostile::leak(errLines(r.err), Escapes::none), "") << r.err;
    EXPECT_EQ(lineCount(errLines(r.err)), 1u) << r.err;
  }
  for (const auto& h : sendable()) {
    sb_->clearFaults();
    failWith("GET", "/api/v1/expenses", "down: " + h.text);
    auto r = run({"expenses", "list", "--json"});
    EXPECT_EQ(r.code, 5) << h.name;
    // The first line break has to be the last byte, which means one line with nothing after it.
    EXPECT_EQ(errLines(r.err).find('\n'), errLines(r.err).size() - 1) << h.name << ": " << r.err;
    EXPECT_EQ(hostile::leak(errLines(r.err), Escapes::none), "") << h.name << ": " << r.err;
    auto doc = jsonx::Decode(r.out);
    ASSERT_TRUE(doc) << r.out;
    // Cleaning applies to the line meant for people; after decoding, the JSON document must still
    // give back the service's message unchanged.
    EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "down: " + h.text) << h.name;

    sb_->clearFaults();
    failWith("DELETE", "/api/v1/expenses/*", "no: " + h.text);
    auto d = run({"expenses", "delete", "--yes", ids_[0], ids_[1]});
    // Both ids failed for one cause (the service's 5xx), so that is the code.
    EXPECT_EQ(d.code, 5) << h.name << ": " << d.err;
    EXPECT_EQ(hostile::leak(errLines(d.err), Escapes::none), "") << h.name << ": " << d.err;
    // One line for each of the two ids, whatever line breaks the message contains.
    EXPECT_EQ(lineCount(errLines(d.err)), 2u) << h.name << ": " << d.err;
  }
}

TEST_F(HostileText, AtATerminal) {
  // Each entry pairs the arguments with the expected number of lines; 0 means that the lines are
  // not counted.
  const std::vector<std::pair<std::vector<std::string>, size_t>> runs = {
      {kListArgs, ids_.size() + 2},
      {{"expenses", "get", ids_[0]}, 0},
      {{"whoami"}, 0},
      {{"expenses", "list", "--category", "nosuch"}, 1},
  };
  for (const auto& [args, rows] : runs) {
    auto r = testpty::Run(terminal(args));
    ASSERT_TRUE(r.has_value()) << r.error();
    const std::string shown = errLines(withoutSpinner(r->output));
    EXPECT_EQ(hostile::leak(shown, Escapes::sgr), "") << args[0] << " " << args[1] << "\n" << shown;
    if (rows) {
      EXPECT_EQ(lineCount(shown), rows) << shown;
    }
  }
  // The two texts are joined by a line break, so even a message that spans lines has to come out
  // as the single line checked at the end.
  failWith("GET", "/api/v1/expenses", sendable()[1].text + "\n" + sendable()[0].text);
  auto r = testpty::Run(terminal(kListArgs));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->exitCode, 5);
  const std::string shown = errLines(withoutSpinner(r->output));
  EXPECT_EQ(hostile::leak(shown, Escapes::sgr), "") << shown;
  EXPECT_EQ(lineCount(shown), 1u) << shown;
}
