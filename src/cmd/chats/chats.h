// The assistant's chats: list, read, search, rename, delete and attach files;
// and what `ask` shares with them (new chat ids, uploads into a chat).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/kit/kit.h"

namespace budgora::cmd {

// A random version-4 UUID, lower case, 8-4-4-4-12.
std::string newUUID();

namespace chats {

inline const kit::resource kChat{.noun = "chat",
                                 .path = "chat/sessions",
                                 .item = "thread",
                                 .confirm = "Delete {} chat(s) for good?"};

inline constexpr size_t kMaxAttachment = size_t{4} << 20;
inline constexpr int kMaxAttachments = 5;
inline constexpr size_t kMaxMessage = size_t{1} << 20;
inline constexpr size_t kMaxUploadAnswer = size_t{1} << 20;

// Uploads one file into the chat and waits until the server has read it: the
// attachment object, or why not.
Result<jsonx::Value> attachFile(const Context& ctx, const app& a, const std::string& chatID,
                                const std::string& path);
// Uploads every file side by side (at most 8 at once), outcomes in input order.
std::vector<outcome> attachAll(const Context& ctx, const app& a, std::string_view label,
                               const std::string& chatID, const std::vector<std::string>& files);

// The search request's path: the words joined by one space.
std::string searchPath(const std::vector<std::string>& words, int limit);
// The messages request's path (the id already one escaped segment).
std::string messagesPath(std::string_view idPath, int limit);

// The printers.
void printChats(const app& a, const jsonx::Array& items);
void printMessages(const app& a, const jsonx::Value& answer);
void printMatches(const app& a, const jsonx::Array& items);

std::unique_ptr<Command> newAttachCmd();

}  // namespace chats

std::unique_ptr<Command> newChatsCmd();
std::unique_ptr<Command> newAskCmd();

}  // namespace budgora::cmd
