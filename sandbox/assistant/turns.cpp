// POST chat/messages starts a turn and streams its events; a dropped client
// resumes with GET chat/turns/{id}/events?after_seq=N; POST .../cancel stops
// a turn that is still being written.
#include <algorithm>

#include "output/output.h"
#include "sandbox/assistant/chats.h"
#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

// A held stream moves on after two minutes even when nobody cancels the turn, so a forgotten hold
// cannot keep it waiting for ever.
constexpr auto kLongestHold = std::chrono::minutes(2);
constexpr size_t kMaxContent = size_t{1} << 20;
// Tested before a further event is added, so a write can pass 64 KiB by the length of its last
// frame.
constexpr size_t kWriteTogether = size_t{64} << 10;

int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Looking at the last event is enough: cancelTurn cuts the list to what was delivered and then
// appends "turn.canceled".
bool canceled(const Turn& t) {
  return !t.events.empty() && textOf(t.events.back(), "type") == "turn.canceled";
}

// The event types that finish a turn. "turn.limit" is not among them, since postMessage puts it
// before the closing event.
bool terminal(const jsonx::Object& e) {
  const std::string t = textOf(e, "type");
  return t == "done" || t == "error" || t == "turn.canceled";
}

// The event as the wire carries it: its JSON over several data lines (so
// that readers join them), some events with a comment before them, some
// with "data:" and no space, some with CRLF line ends.
std::string frame(const jsonx::Object& e, size_t seq) {
  // The variations depend on the sequence number alone, so a replayed event has the same bytes as
  // before. Event 12 gets CRLF, a comment and "data:" without a space; event 3 gets LF, a comment
  // and "data: ".
  const std::string nl = seq % 4 == 0 ? "\r\n" : "\n";
  std::string out;
  if (seq % 3 == 0) out += ": keep-alive" + nl;
  out += "id: " + std::to_string(seq) + nl;
  out += "event: " + textOf(e, "type") + nl;
  const std::string body = output::toJSON(e);
  const std::string field = seq % 2 ? "data: " : "data:";
  size_t start = 0;
  for (;;) {
    // A body without a line break gives one data line and one with two breaks gives three; the
    // piece after the last break is written before the loop ends.
    const size_t end = body.find('\n', start);
    out +=
        field + body.substr(start, end == std::string::npos ? std::string::npos : end - start) + nl;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The empty line closes the event; without it an event-stream reader would go on collecting
  // fields into the same event.
  return out + nl;
}

// One stream of a turn, from event `next` on. Each call takes the lock only
// for as long as it reads or changes the turn; its waits release it.
struct turnStream {
  State* st;
  // Shared with the assistant's turn table, so the stream can still read its turn after
  // forgetOnDrop has erased the table's entry.
  std::shared_ptr<Turn> turn;
  // A zero-based index, while sequence numbers start at 1: the event at index 4 goes out as id 5.
  size_t next;
  // Counts this stream's events, not the turn's, so dropAfter and holdAfter start again from zero
  // on a resumed stream.
  int sent = 0;
  bool dropping = false;

  // Gives the next piece to write, or nullopt to end the stream. The waits come before the checks
  // because the turn may be canceled or the server may close while the lock is released.
  std::optional<std::string> operator()() {
    std::unique_lock lock(st->mu);
    Assistant& as = st->assistant;
    Turn& t = *turn;
    // The first event goes out without delay. Closing is the one condition that cuts the wait
    // short; a cancel does not.
    if (sent > 0 && t.fault.delay.count() > 0)
      as.cv.wait_for(lock, t.fault.delay, [&] { return as.closing; });
    // The equality is met once: with holdAfter set events go out singly, so sent cannot jump past
    // the number, and the next call finds it one higher. A cancel ends the hold early, and the
    // stream then finds the cancel event next.
    if (t.fault.holdAfter > 0 && sent == t.fault.holdAfter && !t.finished)
      as.cv.wait_for(lock, kLongestHold, [&] { return as.closing || canceled(t); });
    if (as.closing) return std::nullopt;
    // With dropAfter 3, three calls each send an event and the fourth ends the stream here. Once
    // the turn is forgotten as well, a resume gets a 404.
    if (dropping && sent == t.fault.dropAfter) {
      if (t.fault.forgetOnDrop) as.turns.erase(t.id);
      return std::nullopt;
    }
    // Also covers a resume from beyond the last event, which ends at once with nothing sent.
    if (next >= t.events.size()) return std::nullopt;
    std::string framed;
    // Events that are ready go out together, as a busy server writes them,
    // unless a fault counts or spaces them one by one; the first delta ends
    // its write, so that it is not held back by the text after it.
    const bool together = t.fault.delay.count() == 0 && t.fault.holdAfter == 0 && !dropping;
    bool firstDelta = false;
    // The check above guarantees one event to take. The loop stops once the turn is finished, so a
    // replay of a finished turn sends one event per write.
    do firstDelta = take(as, t, framed);
    while (together && !firstDelta && framed.size() < kWriteTogether && next < t.events.size() &&
           !t.finished);
    if (firstDelta) as.firstDelta = FirstDelta{t.id, steadyNowNs()};
    return framed;
  }

  // Frames the next event onto `out`; true when it is the turn's first delta.
  bool take(Assistant& as, Turn& t, std::string& out) {
    // The caller must hold the lock: this reads the event list that cancelTurn can shorten, and
    // updates the turn and its chat.
    const jsonx::Object& e = t.events[next];
    out += frame(e, next + 1);
    const bool first = textOf(e, "type") == "assistant.delta" && !t.firstDeltaSent;
    ++next;
    ++sent;
    // A resume replays older events and must not lower the mark that cancelTurn cuts at: with 8
    // delivered and a resume after 3, it stays 8 while event 4 goes out again.
    t.delivered = std::max(t.delivered, next);
    if (first) t.firstDeltaSent = true;
    // The chat is released only while it still names this turn, since a newer message may have put
    // its own turn there.
    if (terminal(e)) {
      t.finished = true;
      auto chat = as.chats.find(t.chatId);
      if (chat != as.chats.end() && chat->second.runningTurn == t.id)
        chat->second.runningTurn.clear();
    }
    return first;
  }
};

Reply streamFrom(State& st, const std::shared_ptr<Turn>& t, size_t from) {
  turnStream s{&st, t, from};
  // Each stream that is opened uses up one drop: with drops at 2, the first two streams are cut
  // and the third runs through.
  if (t->fault.dropAfter > 0 && t->dropsLeft > 0) {
    s.dropping = true;
    --t->dropsLeft;
  }
  return StreamReply{200, {}, std::move(s)};
}

Reply invalid(const std::string& msg) { return apiError(400, "VALIDATION", msg); }

// The attachments a message names: each known, in its chat and read.
Result<std::vector<const ChatAttachment*>> namedFiles(const Assistant& as, const jsonx::Value& ids,
                                                      const std::string& chatId) {
  // The pointers lead into the attachment table and hold only while its entries stay. An id named
  // twice is listed twice.
  std::vector<const ChatAttachment*> out;
  if (ids.isNull()) return out;
  if (!ids.isArray()) return fail("attachment_ids must be an array of ids");
  for (const jsonx::Value& v : *ids.asArray()) {
    const std::string id = jsonx::Str(v);
    auto it = as.attachments.find(id);
    // An attachment of another chat gets the same answer as an unknown one.
    if (!v.isString() || it == as.attachments.end() || it->second.chatId != chatId)
      return fail("attachment_ids: no attachment " + id + " in this chat");
    if (it->second.status != "ready")
      return fail("attachment_ids: " + id + " is " + it->second.status);
    out.push_back(&it->second);
  }
  return out;
}

Chat& chatFor(State& st, const std::string& id, int64_t now) {
  Chat& c = st.assistant.chats[id];
  // The lookup above creates a missing chat, and its empty id marks it as new.
  if (c.id.empty()) {
    c.id = id;
    c.createdAt = c.lastMessageAt = now;
  }
  return c;
}

// Checks the whole request before storing anything, then scripts the complete turn. The stream
// returned at the end just reads events that already exist.
Reply postMessage(Call& c) {
  auto body = jsonObjectBody(c.req);
  if (!body) return invalid(body.error().message());
  const std::string chatId = jsonx::Str(*body, "chat_id"), content = jsonx::Str(*body, "content");
  if (chatId.empty() || chatId.size() > 100) return invalid("chat_id must be a chat id");
  if (content.find_first_not_of(" \t\r\n") == std::string::npos)
    return invalid("content must not be empty");
  if (content.size() > kMaxContent) return invalid("content is longer than 1 MiB");
  Assistant& as = c.st.assistant;
  auto files = namedFiles(as, jsonx::Get(*body, "attachment_ids"), chatId);
  if (!files) return invalid(files.error().message());
  // Answers before the chat or turn is touched, so this fault leaves no message behind.
  if (as.fault.notStream) {
    jsonx::Object doc;
    doc.set("ok", true);
    return json(200, std::move(doc));
  }

  const int64_t now = c.st.nowMs();
  Chat& chat = chatFor(c.st, chatId, now);
  // The first line, cut to 60 bytes: "Lunch\nwith receipts" gives "Lunch". A later message does
  // not change a title once it is set.
  if (chat.title.empty()) chat.title = content.substr(0, content.find('\n')).substr(0, 60);
  ChatMessage user{newUUID(), "user", content, now, {}};
  for (const ChatAttachment* f : *files) user.attachmentIds.push_back(f->id);
  chat.messages.push_back(std::move(user));

  auto t = std::make_shared<Turn>();
  t->id = newUUID();
  t->chatId = chatId;
  // The turn keeps its own copy, so a fault set later affects later turns and not this one.
  t->fault = as.fault;
  t->dropsLeft = t->fault.drops;
  std::string reply;
  t->events = scriptTurn(c.st, t->id, content, *files, reply);
  jsonx::Object started;
  started.set("type", "turn.started");
  started.set("turn_id", t->id);
  started.set("chat_id", chatId);
  t->events.insert(t->events.begin(), std::move(started));
  if (!t->fault.limit.empty()) {
    jsonx::Object e;
    e.set("type", "turn.limit");
    e.set("turn_id", t->id);
    e.set("reason", t->fault.limit);
    t->events.push_back(std::move(e));
  }
  jsonx::Object end;
  end.set("turn_id", t->id);
  if (!t->fault.errorCode.empty()) {
    end.set("type", "error");
    end.set("code", t->fault.errorCode);
    end.set("message", t->fault.errorMessage);
  } else {
    end.set("type", "done");
  }
  t->events.push_back(std::move(end));
  // Numbered only now, because the start event was inserted in front and the limit and end events
  // came last. Index 0 gets 1, matching the id that take passes to frame.
  for (size_t i = 0; i < t->events.size(); ++i) t->events[i].set("seq", int64_t(i + 1));

  // The full reply is stored at once under this id; cancelTurn uses the id to find the message and
  // shorten it to what was delivered.
  t->messageId = newUUID();
  chat.messages.push_back(ChatMessage{t->messageId, "assistant", reply, now, {}});
  chat.lastMessageAt = now;
  chat.runningTurn = t->id;
  as.turns[t->id] = t;
  return streamFrom(c.st, t, 0);
}

Reply turnEvents(Call& c) {
  auto it = c.st.assistant.turns.find(c.captures.at(0));
  if (it == c.st.assistant.turns.end())
    return apiError(404, "NOT_FOUND", "no turn " + c.captures[0]);
  const std::string after = first(c.query, "after_seq");
  // A missing after_seq, 0 and negative numbers all start at the first event. after_seq=5 gives
  // index 5, which is event 6.
  int64_t n = -1;
  if (!after.empty()) {
    try {
      size_t used = 0;
      n = std::stoll(after, &used);
      // std::stoll stops at the first character it cannot use, so "12x" would pass as 12 without
      // this test. Text with no number, or one out of range, throws and gets the same answer.
      if (used != after.size()) return invalid("after_seq must be an integer");
    } catch (const std::exception&) {
      return invalid("after_seq must be an integer");
    }
  }
  return streamFrom(c.st, it->second, size_t(std::max<int64_t>(n, 0)));
}

// What the client was shown of the reply, kept as the stored message.
std::string deliveredText(const Turn& t) {
  std::string text;
  for (size_t i = 0; i < t.delivered && i < t.events.size(); ++i)
    if (textOf(t.events[i], "type") == "assistant.delta") text += textOf(t.events[i], "text");
  return text;
}

Reply cancelTurn(Call& c) {
  Assistant& as = c.st.assistant;
  auto it = as.turns.find(c.captures.at(0));
  if (it == as.turns.end()) return apiError(404, "NOT_FOUND", "no turn " + c.captures[0]);
  Turn& t = *it->second;
  // A turn that has finished or was canceled before is left as it is, so repeating the call adds
  // no second cancel event.
  if (!t.finished && !canceled(t)) {
    // Undelivered events are discarded so that the numbering has no gap: after 4 delivered events
    // the cancel event becomes number 5, which is where a stream that has kept up reads next.
    t.events.resize(t.delivered);
    jsonx::Object e;
    e.set("type", "turn.canceled");
    e.set("turn_id", t.id);
    e.set("seq", int64_t(t.events.size() + 1));
    t.events.push_back(std::move(e));
    auto chat = as.chats.find(t.chatId);
    if (chat != as.chats.end())
      for (ChatMessage& m : chat->second.messages)
        if (m.id == t.messageId) m.content = deliveredText(t);
    // Wakes a stream waiting in its hold, which then sends the cancel event.
    as.cv.notify_all();
  }
  jsonx::Object doc;
  doc.set("turn_id", t.id);
  doc.set("status", t.finished ? "finished" : "canceled");
  return json(200, std::move(doc));
}

}  // namespace

void closeStreams(State& st) {
  {
    // The flag changes under the lock, so a stream cannot test it, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(st.mu);
    st.assistant.closing = true;
  }
  st.assistant.cv.notify_all();
}

void addTurnRoutes(Router& r) {
  r.add("POST", "/api/v1/chat/messages", postMessage);
  r.add("GET", "/api/v1/chat/turns/{id}/events", turnEvents);
  r.add("POST", "/api/v1/chat/turns/{id}/cancel", cancelTurn);
}

}  // namespace budgora::sandbox
