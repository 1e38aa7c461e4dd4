// What the chats' flags send, and the document `attach` builds.
#include "app/classify.h"
#include "cmd/chats/chats.h"
#include "output/output.h"

namespace budgora::cmd::chats {

void bindList(Command& c, listFlags& f) {
  kit::bindPage(c, f.page, {.limit = "how many, 1-50", .all = "every chat"});
}

// Checks the limit but does not put it in the path: 0 and 51 fail here, 1 and 50 pass. The page
// settings reach the list through gather in newChatsCmd.
Result<std::string> listRoute(const Context&, const app&, const Command& c, const listFlags& f) {
  if (f.page.limit < 1 || f.page.limit > 50) return fail(usagef(c, "--limit must be 1-50"));
  return kChat.path;
}

std::string searchPath(const std::vector<std::string>& words, int limit) {
  std::string q;
  // The space is added only once q holds something, so {"rent", "may"} gives "rent may" with none
  // in front. Escaping comes after joining, so it covers the spaces too.
  for (const std::string& w : words) q += (q.empty() ? "" : " ") + w;
  return "chat/search?q=" + httpclient::QueryEscape(q) + "&limit=" + std::to_string(limit);
}

attached attachedDoc(const std::string& chatID, const std::vector<std::string>& files,
                     const std::vector<outcome>& outs) {
  attached out;
  jsonx::Array entries;
  for (size_t i = 0; i < outs.size(); ++i) {
    jsonx::Object e;
    // Entries pair up by index, so files must be at least as long as outs.
    e.set("file", files[i]);
    e.set("ok", !outs[i].err);
    if (outs[i].err) {
      output::Error rec = classify(*outs[i].err);
      // Set once, so the first failure in input order wins, not the first in time.
      if (!out.firstCode) out.firstCode = rec.Code;
      e.set("error", jsonx::Get(rec.Doc(), "error"));
    } else {
      e.set("attachment", outs[i].v.value_or(jsonx::Value()));
    }
    entries.push_back(std::move(e));
  }
  out.doc.set("chat_id", chatID);
  out.doc.set("attachments", std::move(entries));
  return out;
}

}  // namespace budgora::cmd::chats
