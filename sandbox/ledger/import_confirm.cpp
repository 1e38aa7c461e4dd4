// Confirming a statement import writes its lines as one change batch through
// the ledger's own stores (expenses, income, lent and repaid entries, and the
// people those name); undoing it undoes that batch, or discards an import
// still in review; the stored original can be deleted for good.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/files/files.h"
#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/imports.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/people.h"
#include "sandbox/ledger/undo.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

// Ends or reopens the review of a statement import. Confirming checks the status and the undecided
// lines first, then a Writer stores a record for each line to add and notes every change, and the
// notes become one batch whose id the import keeps. Undo uses that id to take the batch back. The
// status goes from review to confirmed and back, or from review to discarded, and the handlers
// test it before they act.
jsonx::Value linkOf(const std::string& id) {
  return id.empty() ? jsonx::Value() : jsonx::Value(id);
}

// Lives for one confirm call. Its methods write to the ledger at once and note the same record in
// `changes`, so each write needs its matching note or undo would miss it.
struct Writer {
  Ledger& l;
  const StatementImport& imp;
  int64_t now;
  std::vector<Change> changes;

  std::string describe(const jsonx::Object& line) const {
    std::string d = textOf(line, "description");
    if (blankText(d)) d = "Statement line " + std::to_string(intOf(line, "lineNo").value_or(0));
    return d.substr(0, kMaxDescription);
  }

  void expense(const jsonx::Object& line) {
    Expense e;
    do e.id = newUUID();
    while (l.findExpense(e.id));
    e.occurredOn = textOf(line, "occurredOn");
    e.description = describe(line);
    // Expenses hold whole hundredths, while income and people entries keep the amount as text.
    e.amount = hundredths(textOf(line, "amount"));
    e.kind = textOf(line, "kind") == "refund" ? "refund" : "expense";
    e.categoryId = textOf(line, "categoryId");
    // The category may have gone since the line was staged, so it is looked up again.
    if (e.categoryId.empty() || !l.category(e.categoryId)) e.categoryId = l.otherCategoryId();
    e.owner = textOf(line, "owner") == "other" ? "other" : "mine";
    if (e.owner == "other" && !textOf(line, "personLabel").empty())
      e.otherLabel = textOf(line, "personLabel");
    if (!imp.accountId.empty()) e.accountId = imp.accountId;
    e.importId = imp.id;
    e.source = "import";
    e.createdAt = e.updatedAt = l.stamp(now);
    // Noted before the insert, because the insert moves e away. The null says that nothing existed
    // before.
    changes.push_back(Change{"expense", e.id, nullptr, expenseJSON(e)});
    l.insert(std::move(e));
  }

  void income(const jsonx::Object& line) {
    jsonx::Object i = freshItem(l, "income");
    i.set("occurredOn", textOf(line, "occurredOn"));
    i.set("description", describe(line));
    i.set("amount", textOf(line, "amount"));
    // A line without an income kind is recorded as "other".
    i.set("kind", textOf(line, "incomeKind").empty() ? "other" : textOf(line, "incomeKind"));
    i.set("accountId", linkOf(imp.accountId));
    i.set("source", "import");
    i.set("importId", imp.id);
    i.set("createdAt", calendar::formatInstant(l.stamp(now)));
    changes.push_back(Change{"income", textOf(i, "id"), nullptr, i});
    l.items("income").push_back(std::move(i));
  }

  // The person a repayment or lent line names, added in this batch when new.
  std::string personId(const std::string& label) {
    // New people are stored right away, so a second line with the same label finds the first one's
    // person: two lent lines for a new name add one person and two entries.
    if (const jsonx::Object* p = personByLabel(l, label)) return textOf(*p, "id");
    jsonx::Object p = freshItem(l, "people");
    p.set("label", label);
    // The id is copied out before p is moved into the ledger.
    const std::string id = textOf(p, "id");
    changes.push_back(Change{"person", id, nullptr, p});
    l.items("people").push_back(std::move(p));
    return id;
  }

  void entry(const jsonx::Object& line, const std::string& kind) {
    jsonx::Object e = freshItem(l, "people-entries");
    // Runs before the entry is noted, so a new person comes ahead of the entry that refers to it
    // in the batch.
    e.set("personId", personId(textOf(line, "personLabel")));
    e.set("kind", kind);
    e.set("amount", textOf(line, "amount"));
    e.set("occurredOn", textOf(line, "occurredOn"));
    e.set("description", describe(line));
    e.set("accountId", linkOf(imp.accountId));
    e.set("importId", imp.id);
    e.set("createdAt", calendar::formatInstant(l.stamp(now)));
    changes.push_back(Change{"entry", textOf(e, "id"), nullptr, e});
    l.items("people-entries").push_back(std::move(e));
  }

  void line(const jsonx::Object& line) {
    // Matched and skipped lines write nothing; lines marked "look" have already stopped the
    // confirm.
    if (textOf(line, "action") != "add") return;
    const std::string as = textOf(line, "recordAs");
    if (as == "income") return income(line);
    if (as == "repayment") return entry(line, "repaid");
    if (as == "lent") return entry(line, "lent");
    // Whatever is not named above, a missing type included, becomes an expense.
    expense(line);
  }
};

Reply importReply(const State& st, const StatementImport& imp) {
  jsonx::Object doc;
  doc.append("import", importJSON(st, imp));
  doc.append("batchId", linkOf(imp.batchId));
  return json(200, std::move(doc));
}

// Lines confirming cannot decide: those that need a look, and repayments or
// lent without a person.
std::string undecided(const StatementImport& imp) {
  std::vector<std::string> look, nobody;
  for (const auto& line : imp.lines) {
    const std::string n = std::to_string(intOf(line, "lineNo").value_or(0));
    const std::string as = textOf(line, "recordAs"), action = textOf(line, "action");
    if (action == "look") look.push_back(n);
    if (action == "add" && (as == "repayment" || as == "lent") &&
        textOf(line, "personLabel").empty())
      nobody.push_back(n);
  }
  if (!look.empty())
    return fmt::format("{} {} a look (line {}); change the action first", look.size(),
                       look.size() == 1 ? "line still needs" : "lines still need",
                       fmt::join(look, ", "));
  if (!nobody.empty())
    return fmt::format("line {} has no person for its repayment or lent entry",
                       fmt::join(nobody, ", "));
  return "";
}

Reply confirm(Call& c) {
  std::optional<Reply> missing;
  StatementImport* imp = importOf(c, missing);
  if (!imp) return std::move(*missing);
  // Stops a second confirm from recording the same lines twice.
  if (imp->status != "review")
    return apiError(409, "CONFLICT", "the import " + imp->id + " is " + imp->status);
  // Must come before the Writer, which changes the ledger as it goes and has no way back of its
  // own.
  if (std::string why = undecided(*imp); !why.empty()) return apiError(409, "CONFLICT", why);
  Ledger& l = c.st.ledger;
  Writer w{l, *imp, c.st.nowMs(), {}};
  for (const auto& line : imp->lines) w.line(line);
  // Counted before the list is moved away. It counts changes, not lines: one lent line for a new
  // person makes 2.
  const size_t n = w.changes.size();
  imp->batchId = l.record(
      w.now, fmt::format("Imported {} ({} {})", imp->fileName, n, n == 1 ? "change" : "changes"),
      std::move(w.changes));
  imp->status = "confirmed";
  return importReply(c.st, *imp);
}

Reply undo(Call& c) {
  std::optional<Reply> missing;
  StatementImport* imp = importOf(c, missing);
  if (!imp) return std::move(*missing);
  // Nothing has been written yet, so discarding only changes the status. A discarded import ends
  // in the conflict below if undone again.
  if (imp->status == "review") {
    imp->status = "discarded";
  } else if (imp->status == "confirmed") {
    // Its batch may have been undone through the history already.
    const auto& batches = c.st.ledger.batches;
    auto b = std::ranges::find(batches, imp->batchId, &Batch::id);
    const bool undone = b != batches.end() && b->undoneAt != 0;
    // On a refusal the import stays confirmed and keeps its batch id, so undo can be tried again.
    if (!undone)
      if (auto refused = undoBatch(c.st, imp->batchId)) return std::move(*refused);
    // Undone, it is open for review again and can be confirmed once more.
    imp->status = "review";
    // Cleared because the next confirm records a new batch.
    imp->batchId.clear();
  } else {
    return apiError(409, "CONFLICT", "the import " + imp->id + " is " + imp->status);
  }
  return importReply(c.st, *imp);
}

// Works in any status and leaves the lines and recorded entries alone. The file is either a
// document in the store, known by its id, or held by the import itself; once neither is left the
// answer is 404.
Reply deleteFile(Call& c) {
  std::optional<Reply> missing;
  StatementImport* imp = importOf(c, missing);
  if (!imp) return std::move(*missing);
  if (!imp->documentId.empty()) {
    // Erased before the id is cleared, since the id is what finds the document.
    eraseDocument(c.st, imp->documentId);
    imp->documentId.clear();
  } else if (imp->original) {
    imp->original.reset();
  } else {
    return apiError(404, "NOT_FOUND", "the import " + imp->id + " has no stored file");
  }
  return importReply(c.st, *imp);
}

}  // namespace

void addImportActionRoutes(Router& r) {
  r.add("POST", "/api/v1/imports/{id}/confirm", confirm);
  r.add("POST", "/api/v1/imports/{id}/undo", undo);
  r.add("DELETE", "/api/v1/imports/{id}/file", deleteFile);
}

}  // namespace budgora::sandbox
