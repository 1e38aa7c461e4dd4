// One event of a turn applied to what the client knows and to the screen.
#include "assistant/turn.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "core/text.h"

namespace budgora::assistant {

using cmd::app;

namespace {

// The cast matters: a negative `char` passed to `isalpha` is undefined behaviour.
bool blank(std::string_view s) {
  // Every kind the service sends starts with a letter: no need to decode it.
  if (!s.empty() && std::isalpha(static_cast<unsigned char>(s.front()))) return false;
  return trimSpace(s).empty();
}

// The event's "seq" when it is an integer of the order; a value outside the
// integers, or below the first place of the order, says nothing about it.
std::optional<int64_t> sequence(const jsonx::Value& seq) {
  std::optional<int64_t> got;
  if (const jsonx::Number* n = seq.asNumber()) {
    int64_t v = 0;
    const char* end = n->text.data() + n->text.size();
    auto [p, ec] = std::from_chars(n->text.data(), end, v);
    // The whole text must be an integer: "12" is taken exactly, while "12.0" stops at the point
    // and goes through the double below.
    if (ec == std::errc() && p == end) got = v;
  }
  if (!got && !seq.isNull()) {
    const double d = jsonx::Num(seq);
    // Keeps the cast within int64_t, where it is defined; NaN fails both comparisons. A fraction
    // is cut, so 12.7 counts as 12.
    if (d > -9.2e18 && d < 9.2e18) got = int64_t(d);
  }
  if (got && *got < 0) return std::nullopt;
  return got;
}

// Finds the record a start left under this call id. When no start was seen, it makes one holding
// just the id, so a finish is still recorded, though without a "tool" entry.
std::shared_ptr<jsonx::Object> toolRecord(turnState& t, const std::string& callID) {
  auto it = t.toolsByCall.find(callID);
  if (it != t.toolsByCall.end()) return it->second;
  auto rec = std::make_shared<jsonx::Object>();
  rec->set("call_id", callID);
  t.tools.push_back(rec);
  t.toolsByCall[callID] = rec;
  return rec;
}

void toolStarted(const app& a, const jsonx::Value& d, turnState& t, replyPrinter& p) {
  const std::string callID = jsonx::Str(d, "call_id"), summary = jsonx::Str(d, "summary");
  auto rec = std::make_shared<jsonx::Object>();
  rec->set("call_id", callID);
  rec->set("tool", jsonx::Str(d, "tool"));
  rec->set("summary", summary);
  rec->set("status", "running");
  // List and map share one object: the finish, found through the map, updates what the list later
  // puts in the outcome document.
  t.tools.push_back(rec);
  t.toolsByCall[callID] = rec;
  // Quiet drops only the progress line; the record above must be made regardless, as `finishTurn`
  // reads `t.tools` to tell whether a change may have been saved.
  if (a.quiet) return;
  const std::string line = "· " + ui::CleanLine(summary);
  p.progress(a.errs.Dim(line), line);
}

void toolFinished(const app& a, const jsonx::Value& d, turnState& t, replyPrinter& p) {
  const std::string status = jsonx::Str(d, "status"), summary = jsonx::Str(d, "summary");
  auto rec = toolRecord(t, jsonx::Str(d, "call_id"));
  rec->set("status", status);
  rec->set("summary", summary);
  rec->set("duration_ms", jsonx::Get(d, "duration_ms"));
  const std::string importID = jsonx::Str(d, "meta", "import_id");
  // Several tools may report the same import; keeping its id once gives one review line for it at
  // the end.
  if (!importID.empty() &&
      std::find(t.importIDs.begin(), t.importIDs.end(), importID) == t.importIDs.end())
    t.importIDs.push_back(importID);
  const jsonx::Value& doc = jsonx::Get(d, "meta", "document");
  if (!doc.isNull()) t.documents.push_back(doc);
  if (a.quiet) return;
  // A finish that carries no status counts as a success.
  const bool fine = status == "ok" || status == "done" || status.empty();
  const std::string text = ui::CleanLine(summary);
  if (fine)
    p.progress(a.errs.Green("✓ ") + a.errs.Dim(text), "✓ " + text);
  else
    p.progress(a.errs.Yellow("! ") + a.errs.Dim(text), "! " + text);
}

// Unlike the tool lines, a notice is passed to the printer without asking `a.quiet`, and it is
// also kept for the outcome document.
void systemMessage(const app& a, const jsonx::Value& d, turnState& t, replyPrinter& p) {
  const std::string msg = ui::Clean(jsonx::Str(d, "message"));
  t.notices.push_back(msg);
  const std::string line = ui::CleanLine(msg);
  p.progress(a.errs.Warn(line), "note: " + line);
}

}  // namespace

// Applies one event in a fixed order: decode, choose the kind, drop repeats, note the turn id,
// then act. A payload that does not decode is skipped before any state changes, and the stream
// goes on. The "type" inside the payload wins over the event name of the framing.
bool onEvent(const app& a, std::string_view, std::string_view event, std::string_view data,
             turnState& t, replyPrinter& p) {
  auto decoded = jsonx::DecodeExact(data);
  if (!decoded) return false;
  const jsonx::Value& d = *decoded;
  std::string kind = jsonx::Str(d, "type");
  if (blank(kind)) kind = std::string(event);

  // An event at or below the last sequence handled was shown already: a
  // server that repeats one, or a resume replayed from an earlier point,
  // would otherwise print the same text twice.
  const std::optional<int64_t> seq = sequence(jsonx::Get(d, "seq"));
  // `lastSeq` starts at -1, so a first event numbered 0 passes. After 7, a replayed 7 is dropped
  // and 8 applied; an event without a usable number is always applied.
  if (seq && *seq <= t.lastSeq) return false;
  // Unknown kinds advance it too. `streamTurn` resumes with it as `after_seq`.
  if (seq) t.lastSeq = *seq;
  const std::string turnID = jsonx::Str(d, "turn_id");
  // An event without a turn id must not erase the known one: resuming and cancelling both need it.
  if (!turnID.empty()) t.turnID = turnID;

  if (kind == "assistant.delta") {
    const std::string text = jsonx::Str(d, "text");
    t.reply += text;
    // With --json the text only gathers in `t.reply`, and stdout is left to the single document.
    if (!a.json) p.write(text);
  } else if (kind == "tool.started") {
    toolStarted(a, d, t, p);
  } else if (kind == "tool.finished") {
    toolFinished(a, d, t, p);
  } else if (kind == "system.message") {
    systemMessage(a, d, t, p);
  } else if (kind == "turn.limit") {
    t.limit = jsonx::Str(d, "reason");
  } else if (kind == "done") {
    t.status = "done";
    // True stops the reader, and the status set with it tells `streamTurn` to finish rather than
    // resume.
    return true;
  } else if (kind == "error") {
    t.status = "error";
    t.errorCode = jsonx::Str(d, "code");
    t.errorMessage = jsonx::Str(d, "message");
    return true;
  } else if (kind == "turn.canceled") {
    t.status = "canceled";
    return true;
  }
  return false;
}

// Each key is set whatever the outcome, with null for an absent limit or error, so a consumer can
// rely on the shape. `failed` takes precedence over the turn's own status and error.
jsonx::Value turnDocument(const turnState& t, const output::Error* failed) {
  jsonx::Object doc;
  doc.set("chat_id", t.chatID);
  doc.set("turn_id", t.turnID);
  doc.set("status", failed ? std::string("error") : t.status);
  doc.set("text", t.reply);
  jsonx::Array tools, imports, docs, notices;
  for (const auto& rec : t.tools) tools.push_back(*rec);
  for (const auto& id : t.importIDs) imports.push_back(id);
  for (const auto& d : t.documents) docs.push_back(d);
  for (const auto& n : t.notices) notices.push_back(n);
  doc.set("tools", std::move(tools));
  doc.set("import_ids", std::move(imports));
  doc.set("documents", std::move(docs));
  doc.set("notices", std::move(notices));
  if (trimSpace(t.limit).empty())
    doc.set("limit", nullptr);
  else
    doc.set("limit", t.limit);
  if (failed) {
    doc.set("error", jsonx::Get(failed->Doc(), "error"));
  } else if (t.status == "error") {
    jsonx::Object err;
    err.set("code", t.errorCode);
    err.set("message", t.errorMessage);
    doc.set("error", std::move(err));
  } else {
    doc.set("error", nullptr);
  }
  return doc;
}

}  // namespace budgora::assistant
