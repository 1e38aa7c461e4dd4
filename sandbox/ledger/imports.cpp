// Staging a statement: what each line would become, decided the way the
// service's assistant would, from words in its text and from the ledger as
// it stands (rules of categories and people, what is already recorded).
#include "sandbox/ledger/imports.h"

#include <algorithm>
#include <string_view>

#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

// At or above this a line with no rule behind it needs the person's look.
constexpr int64_t kLargeAmount = 100000;

// Lowers A to Z only. Other bytes pass unchanged, which keeps UTF-8 text whole but leaves accented
// capitals as they are.
std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Finds plain substrings without regard to word ends, so "interest" is also found in
// "interesting". The words must be given in lower case, since only the text is folded.
bool mentions(const std::string& foldedText, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(
      words, [&](std::string_view w) { return foldedText.find(w) != std::string::npos; });
}

// Why a line is not recorded at all, or "".
std::string skipReason(const std::string& text) {
  if (mentions(text, {"transfer"})) return "a transfer between your accounts";
  if (mentions(text, {"card payment", "bill payment", "payment received", "payment - thank"}))
    return "a card bill payment";
  if (mentions(text, {"brokerage", "investment"})) return "an investment move";
  return "";
}

// The income kind a line's words point at, or "".
std::string incomeKindOf(const std::string& text) {
  if (mentions(text, {"salary", "payroll"})) return "salary";
  if (mentions(text, {"dividend"})) return "dividends";
  if (mentions(text, {"interest"})) return "interest";
  if (mentions(text, {"rent received"})) return "rent";
  return "";
}

// An expense already recorded for this day, amount and kind.
const Expense* recorded(const Ledger& l, const StatementRow& row) {
  for (const auto& e : l.expenses())
    if (e->occurredOn == row.occurredOn && e->amount == row.amount && e->kind == row.kind)
      return e.get();
  return nullptr;
}

// Only rules of the kind "text" are tried. An empty value is passed over, because it would be
// found in every line.
const jsonx::Object* notMineRule(const Ledger& l, const std::string& text) {
  for (const auto& r : l.items("people-rules"))
    if (textOf(r, "matchKind") == "text" && !textOf(r, "matchValue").empty() &&
        text.find(folded(textOf(r, "matchValue"))) != std::string::npos)
      return &r;
  return nullptr;
}

// A null category means no rule fitted. The text keeps the rule's own spelling for the reason
// shown with the line.
struct CategoryRule {
  const jsonx::Object* category = nullptr;
  std::string text;
};

// The first fit in ledger order wins, not the longest or most exact. Archived categories and those
// without a rule list are passed over.
CategoryRule categoryRule(const Ledger& l, const std::string& text) {
  for (const auto& cat : l.items("categories")) {
    if (flagOf(cat, "archived")) continue;
    const jsonx::Value* rules = cat.find("rules");
    if (!rules || !rules->asArray()) continue;
    for (const auto& rule : *rules->asArray()) {
      const std::string t = jsonx::Str(rule, "text");
      if (!t.empty() && text.find(folded(t)) != std::string::npos) return {&cat, t};
    }
  }
  return {};
}

// Sets defaults first, so that each line has the same members whatever is decided, then walks a
// chain in which the first fitting test settles the action and its reason.
jsonx::Object lineRecord(const Ledger& l, const StatementRow& row, int64_t lineNo) {
  jsonx::Object o;
  o.set("id", newUUID());
  o.set("lineNo", lineNo);
  o.set("occurredOn", row.occurredOn);
  o.set("description", row.description);
  o.set("amount", money::formatAmount(row.amount));
  o.set("kind", row.kind);
  o.set("owner", "mine");
  o.set("recordAs", "expense");
  o.set("incomeKind", nullptr);
  o.set("personLabel", nullptr);
  o.set("categoryId", nullptr);
  o.set("matchedId", nullptr);
  // One folded copy serves the tests below, which all expect lower case.
  const std::string text = folded(row.description);
  auto decide = [&](std::string action, std::string reason) {
    o.set("action", std::move(action));
    o.set("reason", std::move(reason));
  };
  // The order of the chain is the policy. Skip words come before the search for a recorded
  // expense, so a "transfer" that is also recorded is skipped, not matched; a recorded expense in
  // turn comes before the rules.
  if (std::string why = skipReason(text); !why.empty()) {
    decide("skip", why);
  } else if (const Expense* e = recorded(l, row)) {
    // The category stays null, since confirming writes nothing for a match.
    o.set("matchedId", e->id);
    decide("match", "already recorded as " + shownText(e->description));
  } else if (std::string kind = incomeKindOf(text); !kind.empty() && row.kind != "refund") {
    // A refund row does not get here even if its text says "interest"; it goes on to the rules
    // below.
    o.set("recordAs", "income");
    o.set("incomeKind", kind);
    decide("add", "money in: looks like " + kind);
  } else if (const jsonx::Object* rule = notMineRule(l, text)) {
    // Tried before the category rules, so a text fitting both is recorded as someone else's, in
    // the other category.
    o.set("owner", "other");
    o.set("personLabel", textOf(*rule, "label"));
    o.set("categoryId", l.otherCategoryId());
    decide("add", "matches the \"Not mine\" rule for " + textOf(*rule, "label"));
  } else if (CategoryRule c = categoryRule(l, text); c.category) {
    o.set("categoryId", textOf(*c.category, "id"));
    decide("add", "matches the rule \"" + c.text + "\" of " + textOf(*c.category, "name"));
  } else if (row.amount >= kLargeAmount) {
    // Reached only when no rule fitted, so a large payment with a rule is added without a look.
    // The limit is inclusive: 100000 hundredths is 1000.00, and 999.99 passes to the last branch.
    o.set("categoryId", l.otherCategoryId());
    decide("look", "a large amount with no rule; check what it was");
  } else {
    o.set("categoryId", l.otherCategoryId());
    decide("add", row.kind == "refund" ? "a refund with no rule; Other"
                                       : "no rule matched; recorded in Other");
  }
  return o;
}

// What confirming would do with a line, in the words of the summary.
std::string outcomeOf(const jsonx::Object& line) {
  const std::string action = textOf(line, "action"), as = textOf(line, "recordAs");
  if (action == "match") return "matched";
  if (action == "look") return "needsLook";
  if (action == "skip") return "notExpense";
  if (as == "income") return "income";
  if (as == "repayment") return "repayments";
  if (as == "lent") return "lent";
  return textOf(line, "owner") == "other" ? "notMine" : "added";
}

jsonx::Value textOrNull(const std::string& s) {
  return s.empty() ? jsonx::Value() : jsonx::Value(s);
}

}  // namespace

// Reads date, description and amount from each line and silently drops lines that do not fit.
// Quotes get no special treatment and stay in the text.
std::vector<StatementRow> csvStatementRows(const std::string& text) {
  std::vector<StatementRow> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    // Files with Windows line ends leave a carriage return that would spoil the amount.
    if (line.ends_with('\r')) line.pop_back();
    // Cuts at the first and last comma, so the description may hold commas: "2024-03-05,Cafe, Main
    // St,12.50" gives "Cafe, Main St" and "12.50".
    const size_t c1 = line.find(','), c2 = line.rfind(',');
    // Fewer than two commas can't make three fields.
    if (c1 == std::string::npos || c1 == c2) continue;
    StatementRow row;
    row.occurredOn = line.substr(0, c1);
    row.description = line.substr(c1 + 1, c2 - c1 - 1);
    std::string amount = line.substr(c2 + 1);
    // A minus sign marks a refund and is removed, so amounts are kept positive: "-12.50" becomes a
    // refund of 1250.
    if (amount.starts_with('-')) {
      row.kind = "refund";
      amount.erase(0, 1);
    }
    auto minor = money::parseAmount(amount);
    // This also drops a heading row, whose first field is not a date.
    if (!calendar::isDate(row.occurredOn) || !minor || *minor == 0) continue;
    row.amount = *minor;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes nothing to the ledger. Each row is judged against what is recorded already and not
// against the other rows, so two equal rows can both come out as "add".
StatementImport& stageStatement(State& st, std::vector<StatementRow> rows, std::string fileName,
                                std::string accountId) {
  StatementImport imp;
  do imp.id = newUUID();
  while (st.imports.byId.contains(imp.id));
  imp.fileName = std::move(fileName);
  imp.accountId = std::move(accountId);
  const jsonx::Object* account = st.ledger.account(imp.accountId);
  imp.statementKind =
      account && textOf(*account, "kind") == "credit_card" ? "card bill" : "bank statement";
  imp.createdAt = st.ledger.stamp(st.nowMs());
  // Numbers run from 1 over the rows handed in. Rows dropped by csvStatementRows are not counted,
  // so a number may differ from the line's place in the file.
  for (const StatementRow& row : rows)
    imp.lines.push_back(lineRecord(st.ledger, row, int64_t(imp.lines.size() + 1)));
  const std::string id = imp.id;
  // The caller gets a reference to the stored entry, so its changes reach the kept import.
  return st.imports.byId[id] = std::move(imp);
}

jsonx::Object importJSON(const State&, const StatementImport& imp) {
  jsonx::Object summary;
  // Starting at zero makes all eight counts appear in the answer and gives the loop below a number
  // to add to.
  for (const char* key :
       {"added", "matched", "needsLook", "notExpense", "notMine", "income", "repayments", "lent"})
    summary.set(key, int64_t(0));
  for (const auto& line : imp.lines) {
    const std::string key = outcomeOf(line);
    summary.set(key, *summary.find(key)->asInt() + 1);
  }
  jsonx::Object o;
  o.set("id", imp.id);
  o.set("fileName", imp.fileName);
  o.set("statementKind", imp.statementKind);
  o.set("status", imp.status);
  o.set("accountId", textOrNull(imp.accountId));
  o.set("chatId", textOrNull(imp.chatId));
  o.set("documentId", textOrNull(imp.documentId));
  o.set("createdAt", calendar::formatInstant(imp.createdAt));
  o.set("lineCount", int64_t(imp.lines.size()));
  o.set("summary", std::move(summary));
  // True for either way of keeping the file, the same two that deleteFile tests.
  o.set("hasFile", imp.original != nullptr || !imp.documentId.empty());
  o.set("batchId", textOrNull(imp.batchId));
  return o;
}

// A shorter view that gives what the statement says of each line and leaves out the decisions,
// such as action, reason and category.
jsonx::Object importToolJSON(const StatementImport& imp) {
  jsonx::Array lines;
  for (const auto& l : imp.lines) {
    jsonx::Object o;
    // Relies on lineRecord having set the number; a line without it would be a null read.
    o.set("line", *l.find("lineNo"));
    for (const char* key : {"occurredOn", "description", "amount", "kind"})
      o.set(key, textOf(l, key));
    lines.push_back(std::move(o));
  }
  jsonx::Object o;
  o.set("id", imp.id);
  o.set("chatId", imp.chatId);
  o.set("accountId", textOrNull(imp.accountId));
  // A review is called "staged" here; other states keep their name.
  o.set("status", imp.status == "review" ? "staged" : imp.status);
  o.set("createdAt", calendar::formatInstant(imp.createdAt));
  o.set("lines", std::move(lines));
  return o;
}

// On failure returns null and fills `missing` with the reply to send, so callers must test the
// pointer before using either. The pointer refers to the stored import, and changes through it are
// kept.
StatementImport* importOf(Call& c, std::optional<Reply>& missing) {
  auto it = c.st.imports.byId.find(c.captures.at(0));
  if (it == c.st.imports.byId.end()) {
    missing = notFoundReply("import", c.captures.at(0));
    return nullptr;
  }
  return &it->second;
}

// Letter case in the id is ignored, unlike in importOf, which looks up the import's id exactly as
// given.
jsonx::Object* findLine(StatementImport& imp, const std::string& lineId) {
  const std::string want = folded(lineId);
  for (auto& l : imp.lines)
    if (folded(textOf(l, "id")) == want) return &l;
  return nullptr;
}

}  // namespace budgora::sandbox
