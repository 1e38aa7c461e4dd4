// The tools an agent sees: the service's catalogue as it sent it, with what
// each tool does to the data where that is known, filtered by --tools and
// --read-only, and the program's own history and undo.
#include <algorithm>
#include <charconv>
#include <map>

#include "cmd/mcp/mcp.h"
#include "output/output.h"

namespace budgora::cmd::mcp {

namespace {

// The service's tools whose effect is known here, for catalogues that do
// not describe it themselves. A change of a field overwrites what was there,
// so edits count as destructive like deletes (both can be undone).
const std::map<std::string, Effect, std::less<>>& knownEffects() {
  // Each value is {readOnly, destructive}; for tools that only read, the second is left unset. The
  // comparator std::less<> lets a string_view be looked up without making a string first.
  static const std::map<std::string, Effect, std::less<>> m{
      {"add_expense", {false, false}},
      {"add_expenses", {false, false}},
      {"list_expenses", {true, std::nullopt}},
      {"edit_expense", {false, true}},
      {"delete_expense", {false, true}},
      {"list_categories", {true, std::nullopt}},
      {"start_statement_import", {false, false}},
      {"get_statement_import", {true, std::nullopt}},
      {"read_attachment", {true, std::nullopt}},
  };
  return m;
}

// A hint that is absent or not a boolean gives nullopt, which callers keep apart from an explicit
// false.
std::optional<bool> hint(const jsonx::Value& annotations, std::string_view key) {
  const jsonx::Value& v = jsonx::Get(annotations, key);
  if (const bool* b = v.asBool()) return *b;
  return std::nullopt;
}

// The pieces join into one JSON text that toolsPageText() copies into the reply as it is, so an
// edit must leave it valid JSON.
constexpr std::string_view kHistorySchema =
    R"({"type":"object","properties":{"limit":{"type":"integer","minimum":1,"maximum":200,)"
    R"("default":30,"description":"How many change batches, 1-200."},"cursor":{"type":)"
    R"(["string","null"],"description":"The nextCursor of the previous page; null for the )"
    R"(newest."}},"additionalProperties":false})";

constexpr std::string_view kUndoSchema =
    R"({"type":"object","properties":{"batch_id":{"type":"string","description":"The batchId )"
    R"(in a tool's result or in the history."}},"required":["batch_id"],)"
    R"("additionalProperties":false})";

Served historyTool() {
  // Marked as only reading, so it stays available under --read-only, while undo is dropped there.
  return {.name = "history",
          .description =
              "List the recent change batches, newest first: who made each (actor \"ai\" for "
              "these tools), what it changed, its batchId, and whether it was undone.",
          .inputSchema = std::string(kHistorySchema),
          .effect = {true, std::nullopt},
          .origin = Origin::History};
}

Served undoTool() {
  return {.name = "undo",
          .description =
              "Undo one change batch by its batchId (from a tool's result or the "
              "history). A batch that a later batch changed again is refused: undo "
              "that one first.",
          .inputSchema = std::string(kUndoSchema),
          .effect = {false, true},
          .origin = Origin::Undo};
}

std::string annotationsText(const Effect& e) {
  jsonx::Object o;
  // Tests whether the value is known, not whether it is true, so a known false is sent too.
  if (e.readOnly) o.set("readOnlyHint", *e.readOnly);
  // Sent only for a tool known to make changes. An unset readOnly does not equal false, so nothing
  // is claimed about a tool whose effect is unknown.
  if (e.readOnly == false && e.destructive) o.set("destructiveHint", *e.destructive);
  return o.empty() ? std::string() : output::toCompactJSON(o);
}

}  // namespace

Effect effectOf(std::string_view name, const jsonx::Value& entry) {
  const jsonx::Value& a = jsonx::Get(entry, "annotations");
  Effect own{hint(a, "readOnlyHint"), hint(a, "destructiveHint")};
  // When the service states readOnlyHint, its description is used and the table is not consulted.
  // Otherwise the table decides by name, and a name it does not have gives an effect with nothing
  // set.
  if (own.readOnly) {
    if (*own.readOnly) own.destructive.reset();
    return own;
  }
  auto it = knownEffects().find(name);
  return it == knownEffects().end() ? Effect{} : it->second;
}

bool Policy::allows(const Served& t) const {
  // An empty list means no filter by name.
  if (!only.empty() && std::ranges::find(only, t.name) == only.end()) return false;
  // Under --read-only a tool must be known to only read; one with an unknown effect is refused
  // like one that makes changes.
  return !readOnly || t.effect.readOnly == true;
}

std::vector<Served> servedTools(const agents::Catalogue& c, const Policy& p) {
  // The entries again as values, for what the list of tools does not keep.
  auto doc = jsonx::DecodeExact(c.body);
  // If the body cannot be decoded the list is empty, and the effects then come from the table
  // alone.
  const jsonx::Array& entries = doc ? jsonx::List(*doc, "tools") : jsonx::Array();
  std::vector<Served> out;
  bool history = false, undo = false;
  for (size_t i = 0; i < c.tools.size(); ++i) {
    const agents::Tool& t = c.tools[i];
    // Noted before the checks below, so even a service tool that is unavailable or filtered out
    // keeps its name, and the program's own tool does not take its place.
    history = history || t.name == "history";
    undo = undo || t.name == "undo";
    // A tool the service cannot run here is left out: calling it can only fail.
    if (!t.available || t.name.empty()) continue;
    // Matched by position, which relies on `c.tools` having the same order as the "tools" of the
    // body.
    const jsonx::Value& entry = i < entries.size() ? entries[i] : jsonx::detail::nullValue();
    std::string schema = compactJSON(t.inputSchema);
    // A schema that is missing or not an object is replaced by one that accepts any object, so
    // each tool is listed with an object schema.
    if (schema.empty() || schema.front() != '{') schema = R"({"type":"object"})";
    Served s{.name = t.name,
             .description = t.description,
             .inputSchema = std::move(schema),
             .effect = effectOf(t.name, entry),
             .origin = Origin::Service};
    if (p.allows(s)) out.push_back(std::move(s));
  }
  // The program's own tools come last and pass through the same policy as the others.
  for (Served s : {historyTool(), undoTool()}) {
    const bool taken = s.origin == Origin::History ? history : undo;
    if (!taken && p.allows(s)) out.push_back(std::move(s));
  }
  return out;
}

std::string toolsPageText(const std::vector<Served>& tools, size_t offset, size_t pageSize,
                          bool stateless) {
  std::string out = "{\"tools\":[";
  // `offset` must not be above the number of tools, which parseCursor() ensures. With 250 tools
  // and pages of 100, offset 100 ends at 200 and nextCursor is "200"; the page from 200 ends at
  // 250 and has none.
  const size_t end = std::min(tools.size(), offset + pageSize);
  for (size_t i = offset; i < end; ++i) {
    const Served& t = tools[i];
    if (i > offset) out += ',';
    out += "{\"name\":" + output::toCompactJSON(t.name);
    out += ",\"description\":" + output::toCompactJSON(t.description);
    // Already JSON, so it goes in as it is; the name and description are plain text and have to be
    // encoded.
    out += ",\"inputSchema\":" + t.inputSchema;
    if (std::string a = annotationsText(t.effect); !a.empty()) out += ",\"annotations\":" + a;
    out += '}';
  }
  out += ']';
  if (end < tools.size()) out += ",\"nextCursor\":" + output::toCompactJSON(std::to_string(end));
  // The list is the user's own (the tools a login may run), good for a while.
  if (stateless) out += R"(,"ttlMs":300000,"cacheScope":"private","resultType":"complete")";
  return out + '}';
}

std::optional<size_t> parseCursor(const jsonx::Value& cursor, size_t count) {
  if (cursor.isNull()) return size_t{0};
  const std::string* s = cursor.asString();
  // At most nine digits, so the number fits in size_t even where that has 32 bits.
  if (!s || s->empty() || s->size() > 9) return std::nullopt;
  size_t n = 0;
  auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
  // The whole text must be digits: "20x" and "-1" are refused. A cursor equal to `count` is
  // accepted and gives an empty last page.
  if (ec != std::errc() || end != s->data() + s->size() || n > count) return std::nullopt;
  return n;
}

// Removes the whitespace between tokens and copies strings unchanged. It checks nothing, so the
// input has to be valid JSON.
std::string compactJSON(std::string_view valid) {
  std::string out;
  out.reserve(valid.size());
  bool inString = false, escaped = false;
  for (char ch : valid) {
    if (inString) {
      out += ch;
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        inString = false;
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
    if (ch == '"') inString = true;
    out += ch;
  }
  return out;
}

}  // namespace budgora::cmd::mcp
