// Statement imports the assistant stages from a statement shared in a chat,
// and reads back. Staging records nothing in the ledger: the lines wait for
// review.
#include "sandbox/assistant/tool_kit.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/imports.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox::tools {

namespace {

// Turns one JSON line into a row or stops with an error naming the member at fault. The index n
// counts from zero and serves only that message, so a bad day in the third line reads
// "lines[2].occurred_on must be a date, YYYY-MM-DD".
Result<StatementRow> stagedRow(const jsonx::Value& line, size_t n) {
  const std::string at = "lines[" + std::to_string(n) + "]";
  if (!calendar::isDate(jsonx::Str(line, "occurred_on")))
    return fail(at + ".occurred_on must be a date, YYYY-MM-DD");
  auto amount = money::parseAmount(jsonx::Str(line, "amount"));
  // The schema's Money pattern accepts "0" and "0.00", so a zero has to be refused here, along
  // with text that does not parse.
  if (!amount || *amount == 0) return fail(at + ".amount must be a positive amount");
  StatementRow row;
  row.occurredOn = jsonx::Str(line, "occurred_on");
  row.description = jsonx::Str(line, "description");
  row.amount = *amount;
  // Only the exact text "refund" makes a refund; whatever else arrives is staged as an expense.
  row.kind = jsonx::Str(line, "kind") == "refund" ? "refund" : "expense";
  return row;
}

}  // namespace

ToolResult stageImport(State& st, const jsonx::Object& args, const std::string& chatId) {
  if (chatId.empty())
    return std::unexpected(ToolFailure{"NEEDS_CHAT", "start_statement_import works on a chat",
                                       "pass the chat's id (--chat)"});
  jsonx::Value a(args);
  // An empty account id skips the lookup and is handed on as it is, so a statement can be staged
  // before its account is known.
  const std::string account = jsonx::Str(a, "account_id");
  if (!account.empty() && !st.ledger.account(account)) return notFound("no account " + account);
  std::vector<StatementRow> rows;
  // Every line is converted before stageStatement runs, so one bad line fails the whole call and
  // leaves no half-filled import. Because the first failure returns, rows.size() is also the index
  // of the current line.
  for (const jsonx::Value& line : jsonx::List(a, "lines")) {
    auto r = stagedRow(line, rows.size());
    if (!r) return invalid(r.error().message());
    rows.push_back(std::move(*r));
  }
  // Counted now because the rows are moved away on the next statement.
  const size_t count = rows.size();
  StatementImport& imp = stageStatement(st, std::move(rows), "statement", account);
  imp.chatId = chatId;
  jsonx::Object r;
  r.set("import", importToolJSON(imp));
  r.set("link", "budgora://import/" + imp.id);
  return ToolDone{std::move(r), "Staged " + std::to_string(count) + " statement lines for review"};
}

ToolResult getImport(State& st, const jsonx::Object& args) {
  const std::string id = textOf(args, "import_id");
  auto it = st.imports.byId.find(id);
  if (it == st.imports.byId.end()) return notFound("no import " + id);
  jsonx::Object r;
  r.set("import", importToolJSON(it->second));
  // The summary says "staged" for the stored status "review"; other statuses are shown under their
  // own name.
  const std::string status = it->second.status == "review" ? "staged" : it->second.status;
  return ToolDone{std::move(r), "Import " + id + " (" + status + ")"};
}

}  // namespace budgora::sandbox::tools
