// A reply of a chosen size ("replyBytes"): exactly that many bytes of the
// same varied text, in small delta pieces that arrive in order.
#include <gtest/gtest.h>

#include <chrono>

#include "helpers.h"
#include "sandbox/assistant/chats.h"

namespace budgora::sandbox {
namespace {

using testing::decode;
using testing::Peer;

// Checks sized replies twice: first the text generator by itself, then a chat turn over HTTP.
// askOnce posts a message, parseSSE splits the answer into events, and the joined delta texts must
// equal what proseOfSize gives for the same size. The size is set through /__sandbox/stream and
// holds for later turns until an empty object clears it, so the order of requests within a test
// matters.
struct sseEvent {
  std::string type;
  jsonx::Value data;
};

// The events of a whole stream, however they are framed (data lines joined,
// CRLF or LF, comments skipped).
std::vector<sseEvent> parseSSE(const std::string& body) {
  std::vector<sseEvent> out;
  std::string data, type;
  // Records that a data line was seen, even an empty one. It decides whether a blank line
  // completes an event and whether the next data line needs a newline before it.
  bool any = false;
  size_t start = 0;
  while (start < body.size()) {
    size_t nl = body.find('\n', start);
    // A last line without a newline runs to the end of the body; start then passes the size and
    // ends the loop.
    if (nl == std::string::npos) nl = body.size();
    std::string line = body.substr(start, nl - start);
    start = nl + 1;
    if (line.ends_with('\r')) line.pop_back();
    if (line.empty()) {
      // Only a blank line completes an event, so one that is cut off at the end of the body is
      // dropped.
      if (any) out.push_back({type, decode(data)});
      data.clear();
      type.clear();
      any = false;
    } else if (line.starts_with("data:")) {
      std::string v = line.substr(5);
      // Just one space belongs to the framing; further spaces are part of the data.
      if (v.starts_with(' ')) v.erase(0, 1);
      data += (any ? "\n" : "") + v;
      any = true;
    } else if (line.starts_with("event:")) {
      type = line.substr(line.starts_with("event: ") ? 7 : 6);
    }
  }
  return out;
}

size_t codePoints(const std::string& s) {
  size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "€" is E2 82 AC and counts
  // once.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool wholeUTF8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. For "€", E2 >>
    // 4 is 14, so 3. A continuation byte in the lead position gives 0 and fails.
    const size_t len = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

TEST(ReplyBytes, ProseHasExactlyTheSizeAndIsVaried) {
  // The smallest sizes leave no room for a three-byte "€", so the generator has to reach the exact
  // byte count without splitting a character.
  for (size_t n :
       {size_t{0}, size_t{1}, size_t{2}, size_t{9}, size_t{73}, size_t{4099}, size_t{1} << 20}) {
    SCOPED_TRACE(n);
    const std::string text = proseOfSize(n);
    EXPECT_EQ(text.size(), n);
    EXPECT_TRUE(wholeUTF8(text));
    EXPECT_EQ(text, proseOfSize(n)) << "not the same text twice";
  }
  const std::string big = proseOfSize(100000);
  EXPECT_NE(big.find('\n'), std::string::npos);
  EXPECT_NE(big.find("€"), std::string::npos);
  EXPECT_GT(std::set<char>(big.begin(), big.end()).size(), 20u);
  // Lines stay short, as a reply's would.
  size_t longest = 0, at = 0;
  // Measures bytes between newlines; text after the last newline is not measured.
  for (size_t nl; (nl = big.find('\n', at)) != std::string::npos; at = nl + 1)
    longest = std::max(longest, nl - at);
  EXPECT_LE(longest, 80u);
}

struct streamed {
  std::vector<sseEvent> events;
  std::string reply;
};

streamed askOnce(Peer& peer, const std::string& token, const std::string& chat) {
  auto r = peer.cli.Post("/api/v1/chat/messages", {{"Authorization", "Bearer " + token}},
                         R"({"chat_id":")" + chat + R"(","content":"spent 3 on tea"})",
                         "application/json");
  // EXPECT, because ASSERT cannot be used in a function that returns a value. Without an answer
  // the result stays empty.
  EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  streamed s;
  if (!r) return s;
  s.events = parseSSE(r->body);
  for (const sseEvent& e : s.events)
    if (e.type == "assistant.delta") s.reply += jsonx::Str(e.data, "text");
  return s;
}

TEST(ReplyBytes, TurnStreamsExactlyThatReplyInOrderThenDone) {
  auto sb = testing::start();
  ASSERT_TRUE(sb);
  Peer peer(sb->baseURL());
  auto tok = sb->issueTokens();
  ASSERT_TRUE(tok) << tok.error().message();
  // The same number is written out in the JSON below; change both together.
  constexpr size_t kSize = 300001;
  auto set = peer.postJSON("/__sandbox/stream", R"({"replyBytes":300001})");
  ASSERT_TRUE(set && set->status == 200);

  const auto before = std::chrono::steady_clock::now();
  streamed s = askOnce(peer, tok->accessToken, "chat-big");
  // Also guards front() and back() on the next lines.
  ASSERT_GE(s.events.size(), 3u);
  EXPECT_EQ(s.events.front().type, "turn.started");
  EXPECT_EQ(s.events.back().type, "done");
  for (size_t i = 0; i < s.events.size(); ++i) {
    // Numbering starts at 1 and has no gaps, so a lost or swapped event shows here.
    ASSERT_EQ(jsonx::Num(s.events[i].data, "seq"), double(i + 1)) << "event " << i;
    if (i > 0 && i + 1 < s.events.size()) {
      ASSERT_EQ(s.events[i].type, "assistant.delta") << "no tool runs: only the reply";
      // The limit is five characters, not bytes.
      ASSERT_LE(codePoints(jsonx::Str(s.events[i].data, "text")), 5u);
    }
  }
  EXPECT_EQ(s.reply.size(), kSize);
  EXPECT_EQ(s.reply, proseOfSize(kSize));

  // The stored message is the same text, and no expense was recorded.
  auto msgs = peer.getAuthorized("/api/v1/chat/sessions/chat-big/messages", tok->accessToken);
  ASSERT_TRUE(msgs && msgs->status == 200);
  const jsonx::Value thread = decode(msgs->body);
  const jsonx::Array& items = jsonx::List(thread, "items");
  // The user's message, then the reply.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(jsonx::Str(items[1], "content"), s.reply);
  // Fetches the ledger anew on each call, so it can be asked before and after the tool runs.
  auto expenses = [&] {
    auto ledger = peer.cli.Get("/__sandbox/ledger");
    EXPECT_TRUE(ledger && ledger->status == 200);
    return ledger ? jsonx::List(decode(ledger->body), "expenses").size() : 0;
  };
  EXPECT_EQ(expenses(), 0u);

  // When the first delta went out, on this process's steady clock.
  auto when = peer.cli.Get("/__sandbox/stream");
  ASSERT_TRUE(when && when->status == 200);
  const jsonx::Value w = decode(when->body);
  EXPECT_EQ(jsonx::Str(w, "turnId"), jsonx::Str(s.events.front().data, "turn_id"));
  const double ns = jsonx::Num(w, "firstDeltaSteadyNs");
  // The sandbox runs in this process, so both sides read the same clock.
  EXPECT_GE(ns, double(before.time_since_epoch().count()));
  EXPECT_LE(ns, double(std::chrono::steady_clock::now().time_since_epoch().count()));

  // Cleared, the script answers again and its tool runs.
  ASSERT_EQ(peer.postJSON("/__sandbox/stream", "{}")->status, 200);
  EXPECT_NE(askOnce(peer, tok->accessToken, "chat-small").reply.find("Recorded 3.00"),
            std::string::npos);
  EXPECT_EQ(expenses(), 1u);
}

TEST(ReplyBytes, ControlRefusesSizesOutOfRange) {
  auto sb = testing::start();
  ASSERT_TRUE(sb);
  Peer peer(sb->baseURL());
  // 67108865 is 64 × 1024 × 1024 + 1. The last two are a text and a fraction, not whole numbers.
  for (const char* body : {R"({"replyBytes":-1})", R"({"replyBytes":67108865})",
                           R"({"replyBytes":"10"})", R"({"replyBytes":1.5})"}) {
    auto r = peer.postJSON("/__sandbox/stream", body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << body;
  }
}

}  // namespace
}  // namespace budgora::sandbox
