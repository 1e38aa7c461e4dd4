// Reviewing a statement import: the listing, one import with its lines, the
// change of one line and the account the statement is for. Changes are taken
// only while the import is in review.
#include <algorithm>
#include <tuple>

#include "sandbox/http/paging.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/imports.h"
#include "sandbox/ledger/income.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

// Lists staged imports and takes the reviewer's changes to them. The handlers for a single import
// look it up with importOf, and those that change something then require it to be in review before
// they read the body. A line change is worked out in changedLine on a copy, which replaces the
// stored line only when the whole change is accepted. The replies carry the import's summary,
// recomputed from its lines.
constexpr std::string_view kCursorSalt = "imports";

// No value means the change may go ahead; otherwise the caller returns the reply as it is.
std::optional<Reply> unlessInReview(const StatementImport& imp) {
  if (imp.status == "review") return std::nullopt;
  return apiError(
      409, "CONFLICT",
      "the import " + imp.id + " is " + imp.status + "; only an import in review can be changed");
}

Reply list(Call& c) {
  std::vector<const StatementImport*> all;
  for (const auto& [id, imp] : c.st.imports.byId) all.push_back(&imp);
  // Newest first, with the id settling equal times, so the order is fixed from one page request to
  // the next.
  std::ranges::sort(all, [](const StatementImport* a, const StatementImport* b) {
    return std::tie(a->createdAt, a->id) > std::tie(b->createdAt, b->id);
  });
  return pageReply(c.query, kCursorSalt, 200, all,
                   [&](const StatementImport& i) { return importJSON(c.st, i); });
}

jsonx::Object importDocument(const State& st, const StatementImport& imp) {
  jsonx::Object doc;
  doc.append("import", importJSON(st, imp));
  jsonx::Array lines;
  for (const auto& l : imp.lines) lines.emplace_back(l);
  doc.append("lines", std::move(lines));
  return doc;
}

// Has no status check: confirmed and discarded imports can still be read.
Reply show(Call& c) {
  std::optional<Reply> missing;
  StatementImport* imp = importOf(c, missing);
  if (!imp) return std::move(*missing);
  return json(200, importDocument(c.st, *imp));
}

// What is already recorded that a line of this type would repeat, or "".
std::string recordedFor(const Ledger& l, const jsonx::Object& line, const std::string& as) {
  const std::string day = textOf(line, "occurredOn"), amount = textOf(line, "amount");
  if (as == "income") {
    for (const auto& i : l.items("income"))
      if (textOf(i, "occurredOn") == day && textOf(i, "amount") == amount) return textOf(i, "id");
    return "";
  }
  if (as == "repayment" || as == "lent") {
    // A repayment line is stored as a "repaid" entry, so that is the word to search for.
    const std::string kind = as == "lent" ? "lent" : "repaid";
    for (const auto& e : l.items("people-entries"))
      if (textOf(e, "kind") == kind && textOf(e, "occurredOn") == day &&
          textOf(e, "amount") == amount)
        return textOf(e, "id");
    return "";
  }
  // Expenses hold whole hundredths, so the line's text is converted before comparing. The kind
  // must agree too, so a refund does not match a purchase of the same amount.
  const int64_t minor = hundredths(amount);
  for (const auto& e : l.expenses())
    if (e->occurredOn == day && e->amount == minor && e->kind == textOf(line, "kind")) return e->id;
  return "";
}

bool oneOf(const std::string& v, std::initializer_list<std::string_view> choices) {
  return std::ranges::find(choices, v) != choices.end();
}

// A text member of the body: nullopt when absent, "" for null.
Result<std::optional<std::string>> member(const jsonx::Object& body, std::string_view key) {
  const jsonx::Value* v = body.find(key);
  if (!v) return std::optional<std::string>();
  if (v->isNull()) return std::optional<std::string>(std::string());
  if (const std::string* s = v->asString()) return std::optional<std::string>(*s);
  return fail(invalidMember(key, "must be a text or null"));
}

// The body's members applied to a copy of the line, then the service's own
// inference: a new record type on a skipped line or one that needs a look
// adds it, and one that is already recorded becomes a match.
Result<jsonx::Object> changedLine(const State& st, jsonx::Object line, const jsonx::Object& body) {
  const Ledger& l = st.ledger;
  std::optional<std::string> v[7];
  // The order must match the names unpacked from `v` below; swapping two keys would silently swap
  // their meaning.
  const char* keys[7] = {"action",     "recordAs", "incomeKind", "personLabel",
                         "categoryId", "owner",    "amount"};
  int given = 0;
  for (int i = 0; i < 7; ++i) {
    auto m = member(body, keys[i]);
    if (!m) return fail(m.error());
    v[i] = std::move(*m);
    // Null counts as given, because member turns it into an empty text.
    given += v[i].has_value();
  }
  if (given == 0) return fail("nothing to change");
  const auto& [action, as, kind, person, category, owner, amount] = v;
  const std::string before = textOf(line, "action");
  // An empty text is not among the choices, so null is refused here and for recordAs and owner.
  // For incomeKind, personLabel and categoryId it clears the value instead.
  if (action && !oneOf(*action, {"add", "match", "skip", "look"}))
    return fail(invalidMember("action", "must be \"add\", \"match\", \"skip\" or \"look\""));
  if (as && !oneOf(*as, {"expense", "income", "repayment", "lent"}))
    return fail(
        invalidMember("recordAs", "must be \"expense\", \"income\", \"repayment\" or \"lent\""));
  if (kind && !kind->empty() && std::ranges::find(incomeKinds(), *kind) == incomeKinds().end())
    return fail(invalidMember("incomeKind", "must be " + choiceList(incomeKinds())));
  // Counted in bytes, not characters.
  if (person && person->size() > 200) return fail(invalidMember("personLabel", "is too long"));
  if (category && !category->empty() && !l.category(*category))
    return fail(invalidMember("categoryId", "names no category " + shownText(*category)));
  if (owner && !oneOf(*owner, {"mine", "other"}))
    return fail(invalidMember("owner", "must be \"mine\" or \"other\""));
  std::optional<int64_t> minor;
  // The parsed amount is assigned inside the condition and reused below. Zero is refused although
  // it parses.
  if (amount && (!(minor = money::parseAmount(*amount)) || *minor == 0))
    return fail(invalidMember("amount", "must be a positive decimal text"));

  if (as) line.set("recordAs", *as);
  if (kind) line.set("incomeKind", kind->empty() ? jsonx::Value() : jsonx::Value(*kind));
  if (person) line.set("personLabel", blankText(*person) ? jsonx::Value() : jsonx::Value(*person));
  if (category)
    line.set("categoryId", category->empty() ? jsonx::Value() : jsonx::Value(*category));
  if (owner) line.set("owner", *owner);
  // Written back through formatAmount, so an edited amount has the same form as a staged one.
  if (minor) line.set("amount", money::formatAmount(*minor));
  const std::string type = textOf(line, "recordAs").empty() ? "expense" : textOf(line, "recordAs");
  // Fills what the new type needs: a line switched to income gets a kind, one switched to expense
  // gets a category.
  if (type == "income" && textOf(line, "incomeKind").empty()) line.set("incomeKind", "other");
  if (type == "expense" && textOf(line, "categoryId").empty())
    line.set("categoryId", l.otherCategoryId());

  std::string next = action ? *action : before;
  // Looked up after the changes are set, so a new amount or type is what gets compared.
  std::string match = recordedFor(l, line, type);
  // Infers only when the type is given without an action. A skipped line turned into income
  // becomes "match" if that income is recorded and "add" if not; turned into an expense it becomes
  // "add" either way, as does a line that needed a look.
  if (!action && as && (before == "skip" || before == "look")) {
    next = before == "skip" && type != "expense" && !match.empty() ? "match" : "add";
    line.set("reason", next == "match" ? "already recorded" : "changed by you");
  } else {
    line.set("reason", "changed by you");
  }
  // Also catches a line already matched whose new amount or type no longer fits anything recorded.
  if (next == "match" && match.empty())
    return fail(invalidMember("action",
                              "match needs something recorded to match; nothing "
                              "recorded matches line " +
                                  std::to_string(intOf(line, "lineNo").value_or(0))));
  // Set or cleared on every change, so an old id does not stay behind on a line that is no longer
  // a match.
  line.set("matchedId", next == "match" ? jsonx::Value(match) : jsonx::Value());
  line.set("action", next);
  // The same condition that makes confirm refuse, raised here while the line is being edited.
  if (next == "add" && (type == "repayment" || type == "lent") &&
      textOf(line, "personLabel").empty())
    return fail(invalidMember("personLabel", "is required for a " + type + " line"));
  return line;
}

Reply changeLine(Call& c) {
  std::optional<Reply> missing;
  StatementImport* imp = importOf(c, missing);
  if (!imp) return std::move(*missing);
  // Capture 0 is the import's id, capture 1 the line's.
  jsonx::Object* line = findLine(*imp, c.captures.at(1));
  if (!line) return notFoundReply("line", c.captures.at(1));
  if (auto refused = unlessInReview(*imp)) return std::move(*refused);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  auto changed = changedLine(c.st, *line, *body);
  if (!changed) return invalidReply(changed.error());
  *line = std::move(*changed);
  jsonx::Object doc;
  doc.append("line", *line);
  // Sent along because the change may move the line from one count of the summary to another.
  doc.append("import", importJSON(c.st, *imp));
  return json(200, std::move(doc));
}

Reply setAccount(Call& c) {
  std::optional<Reply> missing;
  StatementImport* imp = importOf(c, missing);
  if (!imp) return std::move(*missing);
  if (auto refused = unlessInReview(*imp)) return std::move(*refused);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  auto account = member(*body, "accountId");
  if (!account) return invalidReply(account.error());
  // An absent member is an error, but null arrives as an empty text and detaches the account.
  if (!*account) return invalidReply(Err("nothing to change"));
  const std::string& id = **account;
  const jsonx::Object* a = id.empty() ? nullptr : c.st.ledger.account(id);
  if (!id.empty() && !a)
    return invalidReply(invalidMember("accountId", "names no account " + shownText(id)));
  imp->accountId = id;
  // Follows the account by the same rule as in stageStatement: without one it is a bank statement.
  // The lines keep their decisions.
  imp->statementKind = a && textOf(*a, "kind") == "credit_card" ? "card bill" : "bank statement";
  jsonx::Object doc;
  doc.append("import", importJSON(c.st, *imp));
  return json(200, std::move(doc));
}

}  // namespace

void addImportRoutes(Router& r) {
  r.add("GET", "/api/v1/imports", list);
  r.add("GET", "/api/v1/imports/{id}", show);
  r.add("PATCH", "/api/v1/imports/{id}", setAccount);
  r.add("PATCH", "/api/v1/imports/{id}/lines/{line}", changeLine);
  // Brings in confirm, undo and file deletion, so one call registers all the import routes.
  addImportActionRoutes(r);
}

}  // namespace budgora::sandbox
