// Statement imports the assistant stages from a statement shared in a chat,
// and reads back. Staging records nothing in the ledger: the lines wait for
// review.
#include "sandbox/assistant/tool_kit.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox::tools {

namespace {

Result<jsonx::Value> stagedLine(const jsonx::Value& line, size_t n) {
  const std::string at = "lines[" + std::to_string(n) + "]";
  if (!calendar::isDate(jsonx::Str(line, "occurred_on")))
    return fail(at + ".occurred_on must be a date, YYYY-MM-DD");
  auto amount = money::parseAmount(jsonx::Str(line, "amount"));
  if (!amount || *amount == 0) return fail(at + ".amount must be a positive amount");
  jsonx::Object o;
  o.set("line", int64_t(n + 1));
  o.set("occurredOn", jsonx::Str(line, "occurred_on"));
  o.set("description", jsonx::Str(line, "description"));
  o.set("amount", money::formatAmount(*amount));
  o.set("kind", jsonx::Str(line, "kind"));
  return jsonx::Value(std::move(o));
}

}  // namespace

ToolResult stageImport(State& st, const jsonx::Object& args, const std::string& chatId) {
  if (chatId.empty())
    return std::unexpected(ToolFailure{"NEEDS_CHAT", "start_statement_import works on a chat",
                                       "pass the chat's id (--chat)"});
  jsonx::Value a(args);
  const std::string account = jsonx::Str(a, "account_id");
  if (!account.empty() && !st.ledger.account(account)) return notFound("no account " + account);
  jsonx::Array lines;
  for (const jsonx::Value& line : jsonx::List(a, "lines")) {
    auto l = stagedLine(line, lines.size());
    if (!l) return invalid(l.error().message());
    lines.push_back(std::move(*l));
  }
  std::string id;
  do id = newUUID();
  while (st.stagedImports.contains(id));
  jsonx::Object imp;
  imp.set("id", id);
  imp.set("chatId", chatId);
  imp.set("accountId", account.empty() ? jsonx::Value() : jsonx::Value(account));
  imp.set("status", "staged");
  imp.set("createdAt", calendar::formatInstant(st.nowMs()));
  imp.set("lines", std::move(lines));
  std::string summary = "Staged " + std::to_string(jsonx::List(jsonx::Value(imp), "lines").size()) +
                        " statement lines for review";
  st.stagedImports[id] = imp;
  jsonx::Object r;
  r.set("import", std::move(imp));
  r.set("link", "budgora://import/" + id);
  return ToolDone{std::move(r), summary};
}

ToolResult getImport(State& st, const jsonx::Object& args) {
  const std::string id = textOf(args, "import_id");
  auto it = st.stagedImports.find(id);
  if (it == st.stagedImports.end()) return notFound("no import " + id);
  jsonx::Object r;
  r.set("import", it->second);
  return ToolDone{std::move(r), "Import " + id + " (" + jsonx::Str(it->second, "status") + ")"};
}

}  // namespace budgora::sandbox::tools
