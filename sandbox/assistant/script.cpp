// The scripted assistant: a few understood requests run real tools on the
// ledger; anything else gets a short echo. Deterministic, so tests can tell
// exactly what the client should show.
#include <regex>

#include "sandbox/assistant/chats.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/imports.h"
#include "sandbox/ledger/money.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

// Length of one streamed piece in code points, not bytes: deltaPieces cuts a text of 12 characters
// into pieces of 5, 5 and 2.
constexpr size_t kPieceCodePoints = 5;

// Changes only the bytes A to Z, so multi-byte UTF-8 characters pass through whole and the length
// stays the same.
std::string lowerASCII(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

jsonx::Object event(std::string type, const std::string& turnId) {
  jsonx::Object e;
  e.set("type", std::move(type));
  e.set("turn_id", turnId);
  return e;
}

// Collects what one turn produces. Text goes through say, which feeds both the reply and the delta
// events, so joining the deltas gives the reply exactly. The struct holds turnId by reference and
// must not outlive the caller's string. scriptTurn fills it by position, so the order of the
// members matters.
struct script {
  const std::string& turnId;
  std::vector<jsonx::Object> events;
  std::string reply;
  int calls = 0;

  // Appends the text to the reply and emits it as small delta events. An empty text adds no event,
  // since deltaPieces then returns nothing.
  void say(const std::string& text) {
    reply += text;
    for (std::string& piece : deltaPieces(text)) {
      jsonx::Object e = event("assistant.delta", turnId);
      e.set("text", std::move(piece));
      events.push_back(std::move(e));
    }
  }
  // Opens a tool call and returns its id, "call_1" for the first in the turn. The caller keeps the
  // id and passes it to finished, which is how a client pairs the two events.
  std::string started(const std::string& tool, const std::string& summary) {
    const std::string callId = "call_" + std::to_string(++calls);
    jsonx::Object e = event("tool.started", turnId);
    e.set("call_id", callId);
    e.set("tool", tool);
    e.set("summary", summary);
    events.push_back(std::move(e));
    return callId;
  }
  void finished(const std::string& callId, const std::string& summary, jsonx::Object meta) {
    jsonx::Object e = event("tool.finished", turnId);
    e.set("call_id", callId);
    e.set("status", "ok");
    e.set("summary", summary);
    // Derived from the call counter instead of a clock, so the output is the same on every run: 3
    // after the first call, 6 after the second.
    e.set("duration_ms", 3 * calls);
    e.set("meta", std::move(meta));
    events.push_back(std::move(e));
  }
  // Emits a separate system event; the message does not become part of the reply text.
  void notice(const std::string& message) {
    jsonx::Object e = event("system.message", turnId);
    e.set("message", message);
    events.push_back(std::move(e));
  }
};

// Writes a real expense dated today and reports it as a finished tool call. The closing text
// carries the batch id, which is what the undo command it suggests needs.
void recordExpense(State& st, script& s, int64_t amount, std::string what) {
  Ledger& l = st.ledger;
  // Capitalises a leading ASCII letter, so "coffee" is stored as "Coffee". A description starting
  // with a digit or a non-ASCII character stays as typed.
  if (!what.empty() && what[0] >= 'a' && what[0] <= 'z') what[0] = char(what[0] - 'a' + 'A');
  const std::string call = s.started("add_expense", "Recording " + what);
  const int64_t now = st.nowMs();
  Expense e;
  // Draws again until the ledger has no expense with this id.
  do e.id = newUUID();
  while (l.findExpense(e.id));
  e.occurredOn = calendar::dayOf(now);
  e.description = what;
  e.amount = amount;
  e.categoryId = l.otherCategoryId();
  e.source = "ai";
  e.createdAt = e.updatedAt = l.stamp(now);
  // The JSON, the id and the shown amount are all taken before the insert, because the expense is
  // moved into the ledger and must not be read afterwards.
  jsonx::Object after = expenseJSON(e);
  const std::string id = e.id, shown = money::formatAmount(amount) + " " + st.mainCurrency();
  l.insert(std::move(e));
  const std::string batch =
      l.record(now, "Added expense " + what + " (" + money::formatAmount(amount) + ")",
               {Change{"expense", id, nullptr, after}});
  // Relies on the batch just recorded being the last one, so nothing else may be recorded between
  // record and this line.
  l.batches.back().actor = "ai";
  jsonx::Object meta;
  meta.set("expense_id", id);
  meta.set("batch_id", batch);
  s.finished(call, "Recorded " + what + " · " + shown, std::move(meta));
  s.say("Recorded " + shown + " for “" + what + "” — today, in Other.\n");
  s.say("Undo it with `budgora undo " + batch + "` if that was a mistake.\n");
}

void monthSummary(State& st, script& s) {
  const std::string call = s.started("get_month_summary", "Reading this month's expenses");
  // Keeps the "YYYY-MM" part of the day, such as "2031-04" from "2031-04-17". Matching it as a
  // prefix of occurredOn then selects the month without any date arithmetic.
  const std::string month = calendar::dayOf(st.nowMs()).substr(0, 7);
  int64_t net = 0;
  int count = 0;
  for (const auto& e : st.ledger.expenses()) {
    if (e->owner != "mine" || !e->occurredOn.starts_with(month)) continue;
    // Refunds lower the total but still count as entries: an expense of 12.50 and a refund of
    // 20.00 give a net of -7.50 and a count of 2.
    net += e->kind == "refund" ? -e->amount : e->amount;
    ++count;
  }
  // Formats the size of the total only; the reply puts the minus sign in front itself, so a net of
  // -7.50 appears as "-" followed by 7.50.
  const std::string shown = money::formatAmount(net < 0 ? -net : net) + " " + st.mainCurrency();
  jsonx::Object meta;
  meta.set("month", month);
  s.finished(call, "Read " + std::to_string(count) + " expenses", std::move(meta));
  s.say("This month (" + month + ") you spent " + (net < 0 ? "-" : "") + shown + " across " +
        std::to_string(count) + (count == 1 ? " expense" : " expenses") + ".\n");
}

// Either the file name or the content type is enough, but the status must be "ready". The
// attachment handler in sessions.cpp is one place that moves a file from "processing" to that
// status.
bool isCSV(const ChatAttachment& a) {
  const std::string name = lowerASCII(a.filename);
  return a.status == "ready" && (name.ends_with(".csv") || a.contentType.starts_with("text/csv"));
}

void stageImport(State& st, script& s, const ChatAttachment& file) {
  const std::string call = s.started("start_statement_import", "Reading " + file.filename);
  std::vector<StatementRow> rows = csvStatementRows(file.bytes);
  int64_t total = 0;
  // Amounts carry no direction of their own here, so refunds are subtracted according to their
  // kind.
  for (const auto& r : rows) total += r.kind == "refund" ? -r.amount : r.amount;
  // Total and count are both worked out before the rows are moved into the import.
  const size_t count = rows.size();
  StatementImport& imp = stageStatement(st, std::move(rows), file.filename, "");
  imp.chatId = file.chatId;
  // The import gets its own copy of the file. deleteChat erases a chat's attachments, and the
  // original stays available to the import after that.
  imp.original = std::make_shared<const std::string>(file.bytes);
  const std::string id = imp.id;
  jsonx::Object meta;
  meta.set("import_id", id);
  s.finished(call, "Staged " + std::to_string(count) + " rows from " + file.filename,
             std::move(meta));
  s.notice("Imports stay staged until you confirm them.");
  s.say("I found " + std::to_string(count) + " transactions in " + file.filename + ", " +
        money::formatAmount(total) + " " + st.mainCurrency() +
        " in all. Review them before they are recorded:\n");
  s.say("budgora://import/" + id + "\n");
}

}  // namespace

// Builds filler of exactly n bytes from whole words, then pads with full stops. The words include
// multi-byte characters, so long replies also exercise the splitting in deltaPieces. With n of
// zero the loop stops at once and the text is empty.
std::string proseOfSize(size_t n) {
  static constexpr std::string_view kWords[] = {
      "the",    "budget",   "for",     "groceries", "went",   "over",     "by",   "12.50 €",
      "this",   "month,",   "and",     "rent",      "stayed", "flat.",    "café", "—",
      "travel", "“Lisbon”", "was",     "cheaper",   "than",   "planned;", "a",    "naïve",
      "guess",  "puts",     "savings", "at",        "18 %",   "of",       "pay.", "Bills"};
  std::string out;
  out.reserve(n);
  uint64_t x = 0x9E3779B97F4A7C15ull;  // a fixed seed: the same text every time
  size_t line = 0;
  for (;;) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits choose the word because the low bits of this kind of generator repeat quickly:
    // with 32 words, the lowest five bits would cycle through the same sequence every 32 steps.
    const std::string_view w = kWords[(x >> 33) % std::size(kWords)];
    // Line length is counted in bytes. At 70, a word of 3 bytes would reach 73, so it starts a new
    // line.
    const char sep = line + w.size() > 72 ? '\n' : ' ';
    // One byte is kept for the separator, even before the first word, so the text can never pass
    // n. Stopping here leaves no trailing separator, and the gap is filled after the loop.
    if (out.size() + w.size() + 1 > n) break;
    if (!out.empty()) {
      out += sep;
      line = sep == '\n' ? 0 : line + 1;
    }
    out += w;
    line += w.size();
  }
  // Whole words only, so the rest is ASCII and no character is cut.
  out.append(n - out.size(), '.');
  return out;
}

std::vector<std::string> deltaPieces(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  size_t points = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A piece ends before a lead byte only: continuation bytes stay with it.
    if ((c & 0xC0) != 0x80 && points == kPieceCodePoints) {
      out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before the next piece is
      // gathered.
      cur.clear();
      points = 0;
    }
    // Counts lead bytes only, so "é" with its two bytes is one point.
    if ((c & 0xC0) != 0x80) ++points;
    cur += text[i];
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Picks one action per turn, in a fixed order: the reply-size fault, a CSV file, a "spent"
// sentence, the month question, then the echo. A message sent with a ready CSV file is therefore
// never read as an expense as well.
std::vector<jsonx::Object> scriptTurn(State& st, const std::string& turnId,
                                      const std::string& content,
                                      const std::vector<const ChatAttachment*>& files,
                                      std::string& reply) {
  script s{turnId, {}, {}, 0};
  // Group 1 is the amount and group 2 the description, without a closing "." or "!": "Spent 12.50
  // on coffee!" yields "12.50" and "coffee". An amount with three decimals does not match. Being
  // static, the pattern is compiled only once.
  static const std::regex spent(
      R"(\bspent\s+([0-9]+(?:\.[0-9]{1,2})?)\s+(?:on|for)\s+(.+?)[.!]?\s*$)", std::regex::icase);
  std::smatch m;
  const std::string lower = lowerASCII(content);
  const ChatAttachment* csv = nullptr;
  // The first ready CSV file is taken and later ones are ignored.
  for (const ChatAttachment* f : files)
    if (!csv && isCSV(*f)) csv = f;
  if (st.assistant.fault.replyBytes > 0) {
    s.say(proseOfSize(size_t(st.assistant.fault.replyBytes)));
  } else if (csv) {
    stageImport(st, s, *csv);
  } else if (std::regex_search(content, m, spent) && money::parseAmount(m[1].str())) {
    // The condition has already parsed this amount, so the dereference holds. The description
    // comes from the original content, not the lowered copy, and keeps its capitals.
    recordExpense(st, s, *money::parseAmount(m[1].str()), m[2].str());
  } else if (lower.find("spend") != std::string::npos &&
             lower.find("this month") != std::string::npos) {
    monthSummary(st, s);
  } else {
    s.say(
        "I can record an expense (“spent 12.50 on coffee”), import a CSV statement you "
        "attach, or tell you what you spent this month.\nYou wrote: " +
        content + "\n");
  }
  reply = std::move(s.reply);
  // The move is written out because a member of a local object is not moved implicitly on return;
  // without it every event would be copied.
  return std::move(s.events);
}

}  // namespace budgora::sandbox
