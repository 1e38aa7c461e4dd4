// The two tools the program serves itself, so that an agent can look back
// over its writes and reverse one without leaving its client. Clients do not
// check arguments against the schema: these do.
#include <fmt/format.h>

#include "cmd/history/history.h"
#include "cmd/mcp/server.h"
#include "output/output.h"

namespace budgora::cmd::mcp {

namespace {

// Answers calls to history and undo through the app's own requests, with 30 entries as the history
// limit when none is given. Each tool first refuses unknown or badly typed arguments, before any
// request is sent, then makes one request and wraps the answer. Refusals carry only a message,
// while a failed request is turned into a result from its error record.
constexpr int kHistoryDefault = 30;

// Only the members of `allowed` may be present.
std::optional<std::string> unexpected(const jsonx::Object& args, std::string_view tool,
                                      std::initializer_list<std::string_view> allowed) {
  // Stops at the first unknown name, so a misspelt "limt" is refused by name and does not quietly
  // fall back to the default.
  for (const auto& [k, v] : args)
    if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
      return fmt::format("{} does not take {}", tool, output::toCompactJSON(k));
  return std::nullopt;
}

// An integer written as one: 30, not 30.5, "30" or 3e1.
std::optional<int64_t> integer(const jsonx::Value& v) {
  if (const int64_t* i = v.asInt()) return *i;
  const jsonx::Number* n = v.asNumber();
  // Twelve characters, sign included, always fit an int64, so the stoll below cannot overflow or
  // throw.
  if (!n || n->text.empty() || n->text.size() > 12) return std::nullopt;
  std::string_view t = n->text;
  const bool negative = t.front() == '-';
  if (negative) t.remove_prefix(1);
  // The sign is already off, so a lone "-" is empty here and "3e1" fails on its "e". "-5" passes
  // as -5 and is left to the caller's range check.
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const int64_t value = std::stoll(std::string(t));
  return negative ? -value : value;
}

}  // namespace

jsonx::Value Server::runOwn(const Context& ctx, const app& a, const Served& t,
                            const jsonx::Object& args) {
  // Meant only for entries whose origin is History or Undo: whatever is not History runs as an
  // undo, which changes data.
  return t.origin == Origin::History ? runHistory(ctx, a, args) : runUndo(ctx, a, args);
}

jsonx::Value Server::runHistory(const Context& ctx, const app& a, const jsonx::Object& args) {
  if (auto bad = unexpected(args, "history", {"limit", "cursor"})) return refusedResult(*bad);
  int64_t limit = kHistoryDefault;
  // A null limit counts as absent and keeps the default.
  if (const jsonx::Value* l = args.find("limit"); l && !l->isNull()) {
    auto n = integer(*l);
    if (!n || *n < 1 || *n > 200) return refusedResult("history: limit must be an integer, 1-200");
    limit = *n;
  }
  std::string cursor;
  if (const jsonx::Value* c = args.find("cursor"); c && !c->isNull()) {
    if (!c->isString()) return refusedResult("history: cursor must be a text or null");
    cursor = *c->asString();
  }
  // The range check above, 1-200, makes the narrowing to int lossless. A cursor that is absent or
  // null arrives as an empty string.
  auto page = a.page(ctx, "changes", int(limit), false, cursor);
  if (!page) return failedResult(page.error());
  return ownResult(*page, output::toCompactJSON(*page));
}

jsonx::Value Server::runUndo(const Context& ctx, const app& a, const jsonx::Object& args) {
  if (auto bad = unexpected(args, "undo", {"batch_id"})) return refusedResult(*bad);
  const jsonx::Value* id = args.find("batch_id");
  if (!id || !id->isString()) return refusedResult("undo needs batch_id, a text");
  // The path is built from the agent's text and may be rejected; that ends as a refusal and
  // nothing is posted.
  auto path = history::undoPath(cmd_, *id->asString());
  if (!path) return refusedResult("undo: " + path.error().message());
  auto answer = a.fetch(ctx, "POST", *path);
  if (!answer) return failedResult(answer.error());
  return ownResult(*answer, "Undid " + *id->asString() + ": " + output::toCompactJSON(*answer));
}

}  // namespace budgora::cmd::mcp
