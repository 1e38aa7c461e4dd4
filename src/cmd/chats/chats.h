// The assistant's chats: list, read, search, rename, delete and attach files;
// and what `ask` shares with them (new chat ids, uploads into a chat).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd {

// A random version-4 UUID, lower case, 8-4-4-4-12.
std::string newUUID();

namespace chats {

inline const kit::resource kChat{.noun = "chat",
                                 .path = "chat/sessions",
                                 .item = "thread",
                                 .confirm = "Delete {} chat(s) for good?",
                                 .deleted = "Deleted chat {}"};

inline constexpr size_t kMaxAttachment = size_t{4} << 20;
inline constexpr int kMaxAttachments = 5;
inline constexpr size_t kMaxMessage = size_t{1} << 20;
inline constexpr size_t kMaxUploadAnswer = size_t{1} << 20;

// Uploads one file into the chat and waits until the server has read it: the
// attachment object, or why not.
[[nodiscard]] Result<jsonx::Value> attachFile(const Context& ctx, const app& a,
                                              const std::string& chatID, const std::string& path);
// Uploads every file side by side (at most 8 at once), outcomes in input order.
std::vector<outcome> attachAll(const Context& ctx, const app& a, std::string_view label,
                               const std::string& chatID, const std::vector<std::string>& files);

// ---- Requests ----

// `chats` and `chats list`: flags go to the command the words name, wherever
// they stand, so `chats --limit 5 list` is `chats list --limit 5`.
struct listFlags {
  kit::gatherFlags page{.limit = 15};
};
void bindList(Command& c, listFlags& f);
// "--limit must be 1-50", then the route.
[[nodiscard]] Result<std::string> listRoute(const Context& ctx, const app& a, const Command& c,
                                            const listFlags& f);
// The search request's path: the words joined by one space.
std::string searchPath(const std::vector<std::string>& words, int limit);

// The --json document of `attach`, an entry per file in input order, and the
// exit code of the first file that failed.
struct attached {
  jsonx::Object doc;
  std::optional<int> firstCode;
};
attached attachedDoc(const std::string& chatID, const std::vector<std::string>& files,
                     const std::vector<outcome>& outs);

// ---- Printers (pure: the answer in, text out) ----

void printChats(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);
void printMessages(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void printMatches(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// "<base name> is ready · attachment <id>".
std::string readyLine(const std::string& file, const jsonx::Value& attachment);
// "chat_id <id>", after every attach report.
void printChatID(const kit::screen& s, const std::string& chatID);

std::unique_ptr<Command> newAttachCmd();

}  // namespace chats

std::unique_ptr<Command> newChatsCmd();
std::unique_ptr<Command> newAskCmd();

}  // namespace budgora::cmd
