// "chat/tools/call" and "chat/tools/batch": the catalogue's tools run
// directly. A group's calls run one after another on the ledger while the
// dispatcher holds the state lock, so each sees the writes of those before it.
#include "sandbox/assistant/calls.h"

#include <chrono>
#include <map>

#include "sandbox/assistant/tool_kit.h"
#include "sandbox/assistant/tools.h"
#include "sandbox/assistant/validate.h"
#include "sandbox/http/router.h"

namespace budgora::sandbox {

namespace {

using Runner = ToolResult (*)(State&, const jsonx::Object&);

// Holds only the tools that need nothing but the state and their arguments. start_statement_import
// is missing because it also takes the chat id; dispatchTool calls it by name.
const std::map<std::string, Runner, std::less<>>& runners() {
  static const std::map<std::string, Runner, std::less<>> m{
      {"add_expense", tools::addExpense},         {"add_expenses", tools::addManyExpenses},
      {"list_expenses", tools::listExpenses},     {"edit_expense", tools::editExpense},
      {"delete_expense", tools::deleteExpense},   {"list_categories", tools::listCategories},
      {"get_statement_import", tools::getImport},
  };
  return m;
}

// Checks in a fixed order: the tool exists, is available, got an object, and the object fits its
// schema. Only then does a tool run, so a refusal on any of these leaves the ledger as it was.
ToolResult dispatchTool(State& st, const std::string& name, const jsonx::Value& args,
                        const std::string& chatId) {
  const jsonx::Value* tool = findTool(name);
  if (!tool)
    return std::unexpected(ToolFailure{"UNKNOWN_TOOL", "no tool named " + name,
                                       "see GET chat/tools for the catalogue"});
  if (!jsonx::Bool(*tool, "available"))
    return std::unexpected(ToolFailure{"TOOL_UNAVAILABLE", name + " is not available here",
                                       "it needs " + jsonx::Str(*tool, "requires")});
  if (!args.isObject()) return tools::invalid("args must be a JSON object");
  if (auto r = validateArgs(jsonx::Get(*tool, "input_schema"), args); !r)
    return tools::invalid(r.error().message());
  // Has to come before the lookup below, which would not find this name and would answer
  // TOOL_UNAVAILABLE.
  if (name == "start_statement_import") return tools::stageImport(st, *args.asObject(), chatId);
  auto it = runners().find(name);
  // A tool can be listed as available in the catalogue and still have no runner here; it then
  // fails as a tool instead of dereferencing the end of the map.
  if (it == runners().end())
    return std::unexpected(ToolFailure{"TOOL_UNAVAILABLE", name + " is not available here", ""});
  return it->second(st, *args.asObject());
}

Reply invalidRequest(std::string message) {
  return apiError(400, "VALIDATION", std::move(message));
}

// A null chat_id means no chat and becomes an empty string; a number or an object is an error,
// which both callers turn into a 400.
Result<std::string> chatOf(const jsonx::Value& body) {
  const jsonx::Value& c = jsonx::Get(body, "chat_id");
  if (c.isNull()) return std::string();
  if (!c.isString()) return fail("chat_id must be a text or null");
  return *c.asString();
}

// A malformed request gets a 400, but a tool that fails, even one with an unknown name, still gets
// a 200 whose body has ok set to false.
Reply call(Call& c) {
  auto body = jsonObjectBody(c.req);
  if (!body) return invalidRequest(body.error().message());
  const jsonx::Value& name = jsonx::Get(*body, "name");
  if (!name.isString() || name.asString()->empty()) return invalidRequest("name is required");
  auto chat = chatOf(*body);
  if (!chat) return invalidRequest(chat.error().message());
  const jsonx::Value& args = jsonx::Get(*body, "args");
  // Null arguments become an empty object, because dispatchTool refuses anything that is not an
  // object.
  return json(200, runToolCall(c.st, *name.asString(),
                               args.isNull() ? jsonx::Value(jsonx::Object()) : args, *chat));
}

// All checks of the request come before the loop, so a 400 means that no call ran. After that a
// failing call does not stop the others: if the second of three fails, the answer still has three
// results, in the order of the calls, and the writes of the first and third stay.
Reply batch(Call& c) {
  auto body = jsonObjectBody(c.req);
  if (!body) return invalidRequest(body.error().message());
  const jsonx::Value& calls = jsonx::Get(*body, "calls");
  if (!calls.isArray()) return invalidRequest("calls must be an array");
  // The limit is inclusive: 50 calls run, 51 are refused as a whole.
  if (calls.asArray()->size() > kMaxBatchCalls) return invalidRequest("at most 50 calls per batch");
  auto chat = chatOf(*body);
  if (!chat) return invalidRequest(chat.error().message());
  jsonx::Array results;
  for (const jsonx::Value& one : *calls.asArray()) {
    const jsonx::Value& args = jsonx::Get(one, "args");
    jsonx::Object r = runToolCall(c.st, jsonx::Str(one, "name"),
                                  args.isNull() ? jsonx::Value(jsonx::Object()) : args, *chat);
    // The caller's id is copied back as it came, whatever its JSON type. An entry without one, or
    // one that is not an object, is matched by its position alone.
    if (const jsonx::Value* id = one.asObject() ? one.asObject()->find("id") : nullptr)
      r.set("id", *id);
    results.push_back(std::move(r));
  }
  jsonx::Object doc;
  doc.set("results", std::move(results));
  return json(200, std::move(doc));
}

}  // namespace

jsonx::Object runToolCall(State& st, const std::string& name, const jsonx::Value& args,
                          const jsonx::Value& chatId) {
  const auto start = std::chrono::steady_clock::now();
  ToolResult r = dispatchTool(st, name, args, jsonx::Str(chatId));
  // The cast drops fractions, so a call of 1.9 ms reports 1 and a quick one reports 0.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  jsonx::Object out;
  out.set("ok", r.has_value());
  out.set("name", name);
  out.set("duration_ms", int64_t(ms.count()));
  // Both branches set result, error and summary, so a client finds the same members either way:
  // error is null on success, result is null on failure.
  if (r) {
    out.set("result", std::move(r->result));
    out.set("error", nullptr);
    out.set("summary", std::move(r->summary));
  } else {
    jsonx::Object e;
    e.set("code", r.error().code);
    e.set("message", r.error().message);
    e.set("hint", r.error().hint);
    out.set("result", nullptr);
    out.set("error", std::move(e));
    out.set("summary", "");
  }
  return out;
}

void addToolCallRoutes(Router& r) {
  r.add("POST", "/api/v1/chat/tools/call", call);
  r.add("POST", "/api/v1/chat/tools/batch", batch);
}

}  // namespace budgora::sandbox
