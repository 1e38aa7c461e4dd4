// The stored chats (list, messages, rename, delete, search) and the files
// uploaded into them.
#include <malloc.h>

#include <algorithm>

#include "sandbox/assistant/chats.h"
#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

void addTurnRoutes(Router& r);

namespace {

// 4 MiB, or 4194304 bytes. The check in upload uses "greater than", so a file of exactly this size
// is accepted.
constexpr size_t kMaxFile = size_t{4} << 20;
constexpr size_t kSnippet = 160;

Reply invalid(const std::string& msg) { return apiError(400, "VALIDATION", msg); }
Reply noChat(const std::string& id) { return apiError(404, "NOT_FOUND", "no chat " + id); }

// Folds ASCII letters only, so search finds "Coffee" for "coffee" but treats "É" and "é" as
// different.
std::string lowerASCII(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// A whole number query value within [lo, hi] (larger ones are capped), or the fallback.
Result<int64_t> limitOf(const Call& c, int64_t fallback, int64_t hi) {
  const std::string v = first(c.query, "limit");
  if (v.empty()) return fallback;
  // Digits only and at most nine of them, so stoll can neither throw nor overflow. A sign is
  // refused, and so is a ten-digit number, which is not capped.
  if (v.find_first_not_of("0123456789") != std::string::npos || v.size() > 9)
    return fail("limit must be a positive integer");
  const int64_t n = std::stoll(v);
  if (n < 1) return fail("limit must be a positive integer");
  // A request for 999 chats becomes 200 in listChats, whereas zero has already been refused above.
  return std::min(n, hi);
}

// At most n bytes, never ending inside a UTF-8 sequence.
std::string cut(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  // If the first dropped byte continues a character, the cut has moved back to that character's
  // lead byte: "café" cut at 4 gives "caf…". The ellipsis comes on top of n, so callers must allow
  // for its bytes too.
  return s.substr(0, n) + "…";
}

// The id stored in the chat is not enough by itself: a turn that is finished, or no longer in the
// map, counts as not running.
bool running(const Assistant& as, const Chat& c) {
  if (c.runningTurn.empty()) return false;
  auto t = as.turns.find(c.runningTurn);
  return t != as.turns.end() && !t->second->finished;
}

jsonx::Object attachmentJSON(const ChatAttachment& a) {
  jsonx::Object o;
  o.set("id", a.id);
  o.set("chat_id", a.chatId);
  o.set("filename", a.filename);
  o.set("content_type", a.contentType);
  // Measures the bytes kept, not those sent. A rejected upload keeps none, so its size reads 0.
  o.set("size", int64_t(a.bytes.size()));
  o.set("status", a.status);
  o.set("reason", a.reason.empty() ? jsonx::Value() : jsonx::Value(a.reason));
  o.set("detail", a.detail.empty() ? jsonx::Value() : jsonx::Value(a.detail));
  o.set("created_at", calendar::formatInstant(a.createdAt));
  return o;
}

jsonx::Object chatJSON(const Assistant& as, const Chat& c) {
  jsonx::Object o;
  o.set("id", c.id);
  o.set("title", c.title);
  o.set("created_at", calendar::formatInstant(c.createdAt));
  o.set("last_message_at", calendar::formatInstant(c.lastMessageAt));
  // The preview is the start of the latest message, or empty for a chat that has only received
  // files so far.
  o.set("preview", c.messages.empty() ? "" : cut(c.messages.back().content, 120));
  o.set("has_running_turn", running(as, c));
  o.set("message_count", int64_t(c.messages.size()));
  return o;
}

jsonx::Object messageJSON(const Assistant& as, const ChatMessage& m) {
  jsonx::Object o;
  o.set("id", m.id);
  o.set("role", m.role);
  o.set("content", m.content);
  o.set("created_at", calendar::formatInstant(m.createdAt));
  jsonx::Array files;
  for (const std::string& id : m.attachmentIds) {
    auto it = as.attachments.find(id);
    jsonx::Object f;
    f.set("id", id);
    // The message keeps its attachment ids even if a file is gone; such an entry still shows its
    // id, with an empty name.
    f.set("filename", it == as.attachments.end() ? "" : it->second.filename);
    files.push_back(std::move(f));
  }
  o.set("attachments", std::move(files));
  return o;
}

// Newest first: last message, then id.
std::vector<const Chat*> ordered(const Assistant& as) {
  std::vector<const Chat*> out;
  // These pointers lead into the chat map, so the list must be used before any chat is erased.
  for (const auto& [id, c] : as.chats) out.push_back(&c);
  std::sort(out.begin(), out.end(), [](const Chat* a, const Chat* b) {
    if (a->lastMessageAt != b->lastMessageAt) return a->lastMessageAt > b->lastMessageAt;
    // The id settles equal times, which gives every chat a fixed place. The cursor of listChats
    // depends on that.
    return a->id > b->id;
  });
  return out;
}

Reply listChats(Call& c) {
  auto limit = limitOf(c, 20, 200);
  if (!limit) return invalid(limit.error().message());
  const Assistant& as = c.st.assistant;
  std::vector<const Chat*> all = ordered(as);
  size_t from = 0;
  const std::string cursor = first(c.query, "cursor");
  if (!cursor.empty()) {
    // The cursor is the id of the last chat on the previous page, and the next page starts just
    // after it: a cursor found at index 19 continues at 20. If that chat has been deleted
    // meanwhile, the request is refused instead of starting over.
    auto it = std::find_if(all.begin(), all.end(), [&](const Chat* x) { return x->id == cursor; });
    if (it == all.end()) return invalid("cursor is not one this list gave");
    from = size_t(it - all.begin()) + 1;
  }
  jsonx::Array items;
  size_t i = from;
  for (; i < all.size() && items.size() < size_t(*limit); ++i)
    items.push_back(chatJSON(as, *all[i]));
  jsonx::Object doc;
  doc.set("items", std::move(items));
  // The index i - 1 is valid here: limitOf gives at least 1, so if chats remain, at least one was
  // taken. An empty cursor tells the client that the list has ended.
  doc.set("next_cursor", i < all.size() ? all[i - 1]->id : "");
  return json(200, std::move(doc));
}

Reply chatMessages(Call& c) {
  const Assistant& as = c.st.assistant;
  auto it = as.chats.find(c.captures.at(0));
  if (it == as.chats.end()) return noChat(c.captures[0]);
  auto limit = limitOf(c, 100, 250);
  if (!limit) return invalid(limit.error().message());
  const auto& msgs = it->second.messages;
  // Takes the latest messages but keeps their stored order: with 130 messages and a limit of 100,
  // it starts at index 30. The comparison comes first because the unsigned subtraction would wrap
  // for a short chat.
  const size_t from = msgs.size() > size_t(*limit) ? msgs.size() - size_t(*limit) : 0;
  jsonx::Array items;
  for (size_t i = from; i < msgs.size(); ++i) items.push_back(messageJSON(as, msgs[i]));
  jsonx::Object doc;
  doc.set("thread", chatJSON(as, it->second));
  doc.set("items", std::move(items));
  return json(200, std::move(doc));
}

Reply renameChat(Call& c) {
  Assistant& as = c.st.assistant;
  auto it = as.chats.find(c.captures.at(0));
  if (it == as.chats.end()) return noChat(c.captures[0]);
  auto body = jsonObjectBody(c.req);
  if (!body) return invalid(body.error().message());
  const jsonx::Value& title = jsonx::Get(*body, "title");
  // A title of nothing but white space is refused, but spaces around a real title are stored as
  // sent.
  if (!title.isString() || jsonx::Str(title).find_first_not_of(" \t\r\n") == std::string::npos)
    return invalid("title must be a non-empty text");
  // Counted in bytes, so accented letters and emoji use up the limit faster than plain ones.
  if (jsonx::Str(title).size() > 200) return invalid("title is longer than 200 bytes");
  it->second.title = jsonx::Str(title);
  jsonx::Object doc;
  doc.set("id", it->second.id);
  doc.set("title", it->second.title);
  return json(200, std::move(doc));
}

Reply deleteChat(Call& c) {
  Assistant& as = c.st.assistant;
  const std::string id = c.captures.at(0);
  // The chat goes first, and an unknown id returns before anything else is touched.
  if (!as.chats.erase(id)) return noChat(id);
  // Attachments and turns live in maps of their own under their own ids, so erasing the chat does
  // not remove them. A file left behind could still be fetched by its id.
  std::erase_if(as.attachments, [&](const auto& kv) { return kv.second.chatId == id; });
  std::erase_if(as.turns, [&](const auto& kv) { return kv.second->chatId == id; });
  // A long turn keeps every event for replay, spread over the arenas of the
  // threads that served it: without a trim a benchmark's run of long replies
  // would hold each one's memory after its chat is gone.
  malloc_trim(0);
  jsonx::Object doc;
  doc.set("ok", true);
  return json(200, std::move(doc));
}

Reply search(Call& c) {
  const std::string q = lowerASCII(first(c.query, "q"));
  // Only the check ignores blanks. The query itself is not trimmed, so spaces around a word must
  // be present in the message as well.
  if (q.find_first_not_of(" \t") == std::string::npos) return invalid("q must not be empty");
  auto limit = limitOf(c, 8, 20);
  if (!limit) return invalid(limit.error().message());
  const Assistant& as = c.st.assistant;
  jsonx::Array items;
  for (const Chat* chat : ordered(as)) {
    // The limit counts chats, not hits: a single chat may bring any number of matching messages.
    if (items.size() >= size_t(*limit)) break;
    jsonx::Array matches;
    for (const ChatMessage& m : chat->messages) {
      if (lowerASCII(m.content).find(q) == std::string::npos) continue;
      jsonx::Object hit;
      hit.set("message_id", m.id);
      hit.set("role", m.role);
      // The snippet is taken from the start of the message, wherever the match lies.
      hit.set("snippet", cut(m.content, kSnippet));
      matches.push_back(std::move(hit));
    }
    // A chat without a hit is left out and uses up none of the limit. Titles are not searched.
    if (matches.empty()) continue;
    jsonx::Object thread;
    thread.set("id", chat->id);
    thread.set("title", chat->title);
    jsonx::Object item;
    item.set("thread", std::move(thread));
    item.set("matches", std::move(matches));
    items.push_back(std::move(item));
  }
  jsonx::Object doc;
  doc.set("items", std::move(items));
  return json(200, std::move(doc));
}

// Either the type or the extension is enough, so "scan.PDF" sent as application/octet-stream
// passes. Comparing the type as a prefix also admits parameters, as in "text/csv; charset=utf-8".
bool readable(const std::string& type, const std::string& name) {
  const std::string t = lowerASCII(type), n = lowerASCII(name);
  for (const char* ok : {"application/pdf", "image/png", "image/jpeg", "image/webp", "text/csv"})
    if (t.starts_with(ok)) return true;
  for (const char* ext : {".pdf", ".png", ".jpg", ".jpeg", ".webp", ".csv"})
    if (n.ends_with(ext)) return true;
  return false;
}

// The form's file name as it stood between the header's quotes: a
// backslash takes the next character as it is (a quoted string's escape).
std::string unquoted(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as a character.
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    out += raw[i];
  }
  return out;
}

Reply upload(Call& c) {
  if (!c.req.is_multipart_form_data()) return invalid("the upload must be multipart/form-data");
  if (!c.req.has_file("chat_id") || !c.req.has_file("file"))
    return invalid("the form needs chat_id and file");
  const std::string chatId = c.req.get_file_value("chat_id").content;
  if (chatId.empty() || chatId.size() > 100) return invalid("chat_id must be a chat id");
  const auto file = c.req.get_file_value("file");
  if (file.filename.empty()) return invalid("file must have a filename");
  const int64_t now = c.st.nowMs();
  // Looking up the id creates the chat if it is new, so the checks on the form must come before
  // this line. A file rejected below for its size or type still leaves the chat in place.
  Chat& chat = c.st.assistant.chats[chatId];
  if (chat.id.empty()) {
    chat.id = chatId;
    chat.createdAt = chat.lastMessageAt = now;
  }
  ChatAttachment a;
  a.id = newUUID();
  a.chatId = chatId;
  a.filename = unquoted(file.filename);
  a.contentType = file.content_type;
  a.createdAt = now;
  // A file that cannot be used is still stored and answered with 201; the client learns the
  // outcome from status, reason and detail. Its bytes are not copied, so a rejected file takes up
  // little memory.
  if (file.content.size() > kMaxFile) {
    a.status = "rejected";
    a.reason = "too_large";
    a.detail = "the file is over 4 MB";
  } else if (!readable(file.content_type, a.filename)) {
    a.status = "rejected";
    a.reason = "unsupported_type";
    a.detail = "only PDF, PNG, JPEG, WebP and CSV files are read";
  } else {
    a.bytes = file.content;
  }
  jsonx::Object doc;
  // Rendered before the attachment is moved into the map.
  doc.set("attachment", attachmentJSON(a));
  // Using a.id as the key is sound although the same object is moved: std::move is only a cast,
  // and the entry is looked up before the assignment empties anything.
  c.st.assistant.attachments[a.id] = std::move(a);
  return json(201, std::move(doc));
}

// The server has read the file by the time it is first asked about.
Reply attachment(Call& c) {
  auto it = c.st.assistant.attachments.find(c.captures.at(0));
  if (it == c.st.assistant.attachments.end())
    return apiError(404, "NOT_FOUND", "no attachment " + c.captures[0]);
  // This GET changes state: the new status is stored, and it is the one isCSV in script.cpp asks
  // for before a file is imported. A rejected file keeps its status.
  if (it->second.status == "processing") it->second.status = "ready";
  jsonx::Object doc;
  doc.set("attachment", attachmentJSON(it->second));
  return json(200, std::move(doc));
}

}  // namespace

// Registers the turn routes along with its own, so the caller needs only this one function. The
// {id} part of a path reaches the handlers as captures[0].
void addChatRoutes(Router& r) {
  addTurnRoutes(r);
  r.add("GET", "/api/v1/chat/sessions", listChats);
  r.add("GET", "/api/v1/chat/sessions/{id}/messages", chatMessages);
  r.add("PATCH", "/api/v1/chat/sessions/{id}", renameChat);
  r.add("DELETE", "/api/v1/chat/sessions/{id}", deleteChat);
  r.add("GET", "/api/v1/chat/search", search);
  r.add("POST", "/api/v1/chat/attachments", upload);
  r.add("GET", "/api/v1/chat/attachments/{id}", attachment);
}

}  // namespace budgora::sandbox
