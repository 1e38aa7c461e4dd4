// The chats' printers: the list, one chat's messages, search matches.
#include <filesystem>

#include "assistant/turn.h"
#include "cmd/chats/chats.h"
#include "core/text.h"

namespace budgora::cmd::chats {

namespace {

// A title of nothing but spaces counts as missing. Any other comes back as stored, neither trimmed
// nor cleaned, so callers pass it through one or CleanLine before printing.
std::string titleOf(const jsonx::Value& v) {
  const std::string t = jsonx::Str(v, "title");
  return trimSpace(t).empty() ? "(untitled)" : t;
}

}  // namespace

void printChats(const kit::screen& s, const jsonx::Value& doc, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(doc, "items");
  // No table is printed for an empty list, not even its headers; the hint goes through info
  // instead.
  if (items.empty()) {
    s.info("No chats yet. Start one: budgora ask \"how am I doing this month?\"");
    return;
  }
  const ui::Term& o = s.out();
  table t;
  t.headers = {"TITLE", "LAST", "PREVIEW", "ID"};
  for (const jsonx::Value& c : items) {
    cell title(one(titleOf(c), 32));
    // The marker is added after the title went through one, so it is kept whole however long the
    // title is.
    if (jsonx::Bool(c, "has_running_turn"))
      title += cell(" ") + styled(o, &ui::Term::Yellow, cell("replying…"));
    const std::string last = jsonx::RFC3339(jsonx::Str(c, "last_message_at"));
    // Color decides the form of the time as well: a friendly wording with it, the RFC 3339 text
    // without, which keeps plain output exact and sortable by eye.
    t.rows.push_back({title, cell(o.Color ? friendlyTime(last) : last),
                      cell(one(jsonx::Str(c, "preview"), 44)), cell(jsonx::Str(c, "id"))});
  }
  t.print(*o.W, o);
  o.Flush();
}

// Prints the chat's title, then each message in the order of the answer: who and when, its
// attachments, and last its text.
void printMessages(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const ui::Term& o = s.out();
  heading(*o.W, o, ui::CleanLine(titleOf(jsonx::Get(answer, "thread"))));
  for (const jsonx::Value& m : jsonx::List(answer, "items")) {
    o.Println();
    // Only the exact role "assistant" is shown as Budgora; every other value, a missing one
    // included, is shown as "You".
    const bool assistant = jsonx::Str(m, "role") == "assistant";
    const std::string name = assistant ? "Budgora" : "You";
    const std::string when = jsonx::RFC3339(jsonx::Str(m, "created_at"));
    if (o.Color)
      o.Println((assistant ? o.Magenta(name) : o.Accent(name)) +
                o.Dim(" · " + ui::CleanLine(friendlyTime(when))));
    else
      o.Write(name + " (" + ui::CleanLine(when) + "):\n");
    for (const jsonx::Value& f : jsonx::List(m, "attachments")) {
      std::string file = jsonx::Str(f, "filename");
      // An attachment with a blank filename falls back to its name field.
      if (trimSpace(file).empty()) file = jsonx::Str(f, "name");
      const std::string line = "[file: " + ui::CleanLine(file) + "]";
      o.Println(o.Color ? o.Dim(line) : line);
    }
    // Clean has to run before renderReply: it works on the raw content, and would otherwise also
    // go over the styling that rendering adds.
    o.Println(assistant::renderReply(o, ui::Clean(jsonx::Str(m, "content"))));
  }
  o.Flush();
}

// Prints one line per chat with its title and id, then its matches indented below. A chat without
// matches still gets its own line.
void printMatches(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  if (items.empty()) {
    s.info("No messages match.");
    return;
  }
  const ui::Term& o = s.out();
  for (const jsonx::Value& it : items) {
    const jsonx::Value& thread = jsonx::Get(it, "thread");
    const std::string title = one(titleOf(thread), 60);
    const std::string id = ui::CleanLine(jsonx::Str(thread, "id"));
    o.Println((o.Color ? o.Bold(title) : title) + "  " + (o.Color ? o.Dim(id) : id));
    for (const jsonx::Value& m : jsonx::List(it, "matches")) {
      const std::string role = ui::CleanLine(jsonx::Str(m, "role")) + ":";
      o.Println("  " + (o.Color ? o.Dim(role) : role) + " " + one(jsonx::Str(m, "snippet"), 100));
    }
  }
  o.Flush();
}

// Directories are dropped from the path: "docs/bill.pdf" is reported as "bill.pdf".
std::string readyLine(const std::string& file, const jsonx::Value& attachment) {
  return std::filesystem::path(file).filename().string() + " is ready · attachment " +
         jsonx::Str(attachment, "id");
}

// Never styled, whatever o.Color says, so the id can be copied or cut from the line as it is.
void printChatID(const kit::screen& s, const std::string& chatID) {
  s.out().Println("chat_id " + ui::CleanLine(chatID));
  s.out().Flush();
}

}  // namespace budgora::cmd::chats
