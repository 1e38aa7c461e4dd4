// `budgora mcp`: the assistant's tools served to agent clients over the Model
// Context Protocol, one JSON-RPC message a line on stdin and stdout.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cmd/agents/agents.h"
#include "jsonx/jsonx.h"

namespace budgora::cmd {

std::unique_ptr<Command> newMCPCmd();

namespace mcp {

// The longest message read; a longer line is refused whole, never buffered.
inline constexpr size_t kMaxMessage = size_t{16} << 20;

// ---- Framing (reader.cpp) ----

// Cuts a byte stream into lines. A line longer than kMaxMessage is dropped as
// it arrives and reported once, as `tooLong`, when its end is seen.
class LineReader {
 public:
  struct Line {
    std::string text;  // without the line break (and a "\r" before it)
    bool tooLong = false;
  };
  explicit LineReader(size_t most = kMaxMessage) : most_(most) {}
  void feed(std::string_view bytes, const std::function<void(Line)>& take);
  // The last line when the input ended without a line break.
  std::optional<Line> finish();

 private:
  size_t most_;
  std::string buf_;
  bool skipping_ = false;
};

// ---- JSON-RPC messages (message.cpp) ----

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kUnsupportedVersion = -32022;

struct Message {
  enum class Kind { Request, Notification, Response, Invalid };
  Kind kind = Kind::Invalid;
  jsonx::Value id;  // as sent; null when there is none or it cannot be read
  std::string method;
  jsonx::Value params;  // an object, or null when absent
  size_t bytes = 0;     // the length of the line it came in
  // For Invalid: the error to answer with (id null unless it could be read).
  int code = 0;
  std::string error;
};
Message parseMessage(std::string_view line);

// One line each (no line break).
std::string resultLine(const jsonx::Value& id, const jsonx::Value& result);
// The same with the result already written as compact JSON.
std::string resultLineText(const jsonx::Value& id, std::string_view result);
std::string errorLine(const jsonx::Value& id, int code, std::string_view message,
                      const jsonx::Value& data = {});
// An id as a map key: its compact JSON ("7" and "\"7\"" differ).
std::string idKey(const jsonx::Value& id);

// ---- Protocol revisions (protocol.cpp) ----

inline constexpr std::string_view kStateless = "2026-07-28";
inline constexpr std::string_view kMetaVersion = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view kMetaCapabilities = "io.modelcontextprotocol/clientCapabilities";
inline constexpr std::string_view kMetaServerInfo = "io.modelcontextprotocol/serverInfo";

// The handshake revisions answered, newest first.
const std::vector<std::string>& handshakeVersions();
// The revision an initialize that asks for `requested` is answered with.
std::string negotiate(std::string_view requested);
// Whether a request speaks the stateless revision: it names a protocol version
// in its _meta (server/discover always does).
bool isStateless(const Message& m);
// The error a stateless request's _meta earns, if any.
struct RPCError {
  int code = 0;
  std::string message;
  jsonx::Value data;
};
std::optional<RPCError> checkEnvelope(const jsonx::Value& params);

struct ServerInfo {
  std::string name = "budgora";
  std::string version;
};
jsonx::Value initializeResult(const ServerInfo& info, std::string_view version);
jsonx::Value discoverResult(const ServerInfo& info);
// A result as the stateless revision carries it ("resultType": "complete").
jsonx::Value stateless(jsonx::Value result);

// ---- The tools served (catalogue.cpp) ----

// What a tool does to the data, as far as is known.
struct Effect {
  std::optional<bool> readOnly;
  std::optional<bool> destructive;  // only meaningful when it writes
};
// From the entry's own "annotations" where it has them, else from the table
// of the service's known tools; unknown otherwise.
Effect effectOf(std::string_view name, const jsonx::Value& entry);

enum class Origin { Service, History, Undo };
struct Served {
  std::string name;
  std::string description;
  std::string inputSchema;  // compact JSON, the service's text otherwise unchanged
  Effect effect;
  Origin origin = Origin::Service;
};

// Which tools an agent may see and call.
struct Policy {
  std::vector<std::string> only;  // --tools; empty: every tool
  bool readOnly = false;          // --read-only
  bool allows(const Served& t) const;
};

// The served list: the available tools of the catalogue, then the program's
// own history and undo (unless the service has tools of those names), each
// kept only when the policy allows it.
std::vector<Served> servedTools(const agents::Catalogue& c, const Policy& p);
// One tools/list page from `offset` on: {"tools": [...], "nextCursor"?}.
// The schemas go in as their text, so the properties keep the service's order.
std::string toolsPageText(const std::vector<Served>& tools, size_t offset, size_t pageSize,
                          bool stateless);
// The cursor of tools/list: an offset into the list; nullopt when invalid.
std::optional<size_t> parseCursor(const jsonx::Value& cursor, size_t count);
// JSON text without the white space between tokens (strings untouched).
std::string compactJSON(std::string_view valid);

// ---- Tool results (results.cpp) ----

// The result of a tool the service ran: its "result" as structured content
// and as text, or with "ok" not true, isError with its message.
jsonx::Value toolResult(const jsonx::Value& answer);
// A request that failed (login, rate limit, network): isError with the
// message and hint of its error record.
jsonx::Value failedResult(const Err& e);
// A result the server made itself (history, undo).
jsonx::Value ownResult(const jsonx::Value& value, std::string_view text);
// A refusal of the arguments of one of the server's own tools.
jsonx::Value refusedResult(std::string_view message);

}  // namespace mcp
}  // namespace budgora::cmd
