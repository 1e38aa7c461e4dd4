// The assistant's side of the sandbox: chats with their messages, uploaded
// attachments and the turns whose events stream to
// the client. Everything here lives inside State and is guarded by State::mu.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jsonx/jsonx.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox {

struct State;
class Router;

struct ChatAttachment {
  std::string id, chatId, filename, contentType;
  std::string bytes;
  std::string status = "processing";  // then "ready", or "rejected" at once
  std::string reason, detail;
  int64_t createdAt = 0;
};

struct ChatMessage {
  std::string id, role, content;
  int64_t createdAt = 0;
  std::vector<std::string> attachmentIds;
};

struct Chat {
  std::string id, title;
  int64_t createdAt = 0, lastMessageAt = 0;
  std::vector<ChatMessage> messages;
  std::string runningTurn;  // the turn still being written, or ""
};

// One turn: every event it will send, made when the message arrives (the
// tools run then, under the lock), and how far the client has read.
struct Turn {
  std::string id, chatId, messageId;
  std::vector<jsonx::Object> events;  // events[i] has seq i + 1
  size_t delivered = 0;               // events handed to any stream so far
  bool finished = false;              // its terminal event went out
  bool firstDeltaSent = false;
  StreamFault fault;
  int dropsLeft = 0;
};

// When a stream last handed its turn's first delta to the socket, on the
// steady (monotonic) clock, so that a benchmark on this machine can tell how
// long the client took to show it.
struct FirstDelta {
  std::string turnId;
  int64_t steadyNs = 0;
};

struct Assistant {
  std::map<std::string, Chat> chats;
  std::map<std::string, std::shared_ptr<Turn>> turns;
  std::map<std::string, ChatAttachment> attachments;
  StreamFault fault;
  FirstDelta firstDelta;
  // Streams wait on this between events (the lock released); a cancel and
  // the server's stop wake them.
  std::condition_variable cv;
  bool closing = false;
};

// The routes under "chat/": messages and turns, sessions, search, attachments.
void addChatRoutes(Router& r);
// Ends every waiting stream (the server is stopping).
void closeStreams(State& st);

// The events of the assistant's answer to `content`, without their seq: the
// tools it runs change the ledger at once. `reply` gets the whole reply text.
std::vector<jsonx::Object> scriptTurn(State& st, const std::string& turnId,
                                      const std::string& content,
                                      const std::vector<const ChatAttachment*>& files,
                                      std::string& reply);

// `n` bytes of text that reads like prose (words, punctuation, some
// multi-byte characters, line breaks), the same for the same `n`.
std::string proseOfSize(size_t n);

// "text" cut into pieces of a few code points, so that pieces end next to
// multi-byte characters and inside links.
std::vector<std::string> deltaPieces(const std::string& text);

}  // namespace budgora::sandbox
