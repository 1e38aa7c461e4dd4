// budgora-sandbox: a local, stateful stand-in for the Budgora service. It is an
// OAuth 2.0 authorization server and answers the API routes the program uses, on
// 127.0.0.1 only. Tests drive it in-process through this class; the executable
// exposes the same control surface over HTTP under "/__sandbox/".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::sandbox {

struct Options {
  int port = 0;  // 0: the system picks a free port
  // Both set: serve HTTPS with this PEM certificate (chain) and private key.
  std::string certFile;
  std::string keyFile;
  // The host name in the base URL and the OAuth issuer. The listener is always
  // 127.0.0.1; a TLS certificate made for "localhost" needs "localhost" here.
  std::string hostName = "127.0.0.1";
  bool autoApprove = false;
  std::chrono::seconds tokenLifetime{3600};
  // Called once per request with "METHOD /path STATUS" (never the query, a
  // header or a body, so no token or code reaches it).
  std::function<void(std::string_view line)> accessLog;
  // When set, the state is kept in this file between runs: loaded at start
  // (a file that cannot be used stops the start), saved after every request
  // that can change something and at stop. Empty: the state lives in memory.
  std::string dataFile;
  // When set, "/cli/..." serves the release tree in this directory.
  std::string releasesDir;
};

// A changed answer for one release file (exact request path): other bytes,
// another file's bytes, or the real bytes cut off after `cutAfter` of them
// (the connection closes before the announced length).
struct ReleaseOverride {
  std::string path;
  std::optional<std::string> body;
  std::string file;
  int64_t cutAfter = -1;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// A canned failure (or a slowdown) on a route. A request matches when its method
// equals `method` (empty: any) and its path equals `path`, or starts with the
// text before a final "*".
struct Fault {
  std::string method;
  std::string path;
  int status = 0;  // 0: after the delay, answer as usual
  std::string body;
  Headers headers;  // Content-Type defaults to application/json when a body is set
  std::chrono::milliseconds delay{0};
  int times = 0;  // how many matching requests it applies to; 0: until cleared
  // With status 0, the usual answer changed on its way out: its body cut
  // after `cutAfter` bytes (the whole length announced, then the connection
  // closed), or sent `paceBytes` at a time with `paceDelay` after each piece
  // (a slow transfer). -1 / 0: not changed.
  int64_t cutAfter = -1;
  size_t paceBytes = 0;
  std::chrono::milliseconds paceDelay{0};
};

// How the assistant's next turns misbehave on their event streams (tests).
// Applies to turns started after it is set; a default value clears it.
struct StreamFault {
  // End the stream cleanly, without a terminal event, after this many events
  // (0: never), for the first `drops` streams of a turn (the start and resumes).
  int dropAfter = 0;
  int drops = 1;
  // The turn is forgotten at its first drop, so a resume finds 404.
  bool forgetOnDrop = false;
  std::chrono::milliseconds delay{0};  // between events
  // After this many events the stream waits until the turn is cancelled (0: never).
  int holdAfter = 0;
  // The turn ends with an "error" event with this code and message.
  std::string errorCode, errorMessage;
  // A "turn.limit" event with this reason before the end.
  std::string limit;
  // POST chat/messages answers 200 application/json instead of a stream.
  bool notStream = false;
  // The reply is this many bytes of varied text in the usual delta pieces,
  // instead of the script's answer, and no tool runs (0: the script answers).
  // It gives benchmarks a large reply that is the same every time.
  int64_t replyBytes = 0;
};

// How the document store behaves (tests and demos).
struct DocumentSettings {
  // Reads of a processing document (GET documents/{id}) before it is done;
  // 0: done when it is completed.
  int processingPolls = 1;
  bool failProcessing = false;  // processing ends in "failed"
  bool relativeURLs = false;    // storage URLs handed out as paths ("/storage/...")
  int64_t maxFileBytes = int64_t{50} << 20;
  int uploadsPerDay = 200;
  int64_t urlLifetimeSeconds = 900;
};

inline constexpr size_t kLoggedBodyLimit = 64 * 1024;

// One request as the sandbox received it (control requests are not logged).
struct LoggedRequest {
  uint64_t seq = 0;
  std::string method;
  std::string path;      // decoded
  std::string rawQuery;  // as sent, without "?"
  Headers headers;
  // The body as sent, or "" when it was larger than kLoggedBodyLimit: then
  // only its size and digest are kept, so that uploads do not fill memory.
  std::string body;
  size_t bodySize = 0;
  std::string bodySha256;  // lower-case hex; set only when `body` was left out
  int status = 0;          // the status answered (0 while in flight)

  // First value, header names compared ignoring case; "" when absent.
  std::string header(std::string_view name) const;
  std::string queryParam(std::string_view key) const;
  // A member of an application/x-www-form-urlencoded body.
  std::string formParam(std::string_view key) const;
};

// Tokens issued without the browser, for tests that start signed in.
struct IssuedTokens {
  std::string clientId;
  std::string accessToken;
  std::string refreshToken;
  std::string connectionId;
  int64_t expiresIn = 0;
};

class Server;

class Sandbox {
  struct Key {};  // only Start() makes sandboxes

 public:
  // Binds 127.0.0.1 and serves in the background; stopped by stop() or the destructor.
  static Result<std::unique_ptr<Sandbox>> Start(Options opts);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // "http://127.0.0.1:PORT" (or https, or the configured host name); no trailing "/".
  std::string baseURL() const;
  int port() const;
  // Stops listening and waits for the requests in flight; delays end early.
  // With a data file, saves the state one last time.
  void stop();

  // Control surface (the same as "/__sandbox/"; see sandbox/README.md).
  // Merges "user" into the account and replaces the ledger lists `doc` names
  // ("categories", "accounts", "people", "subscriptions", "assets", "expenses").
  Result<> seed(const jsonx::Value& doc);
  jsonx::Value user() const;
  // Appends `count` generated expenses (the same ones for the same seed);
  // answers how many were made.
  Result<int64_t> generate(int64_t count, uint64_t seed);
  // {"categories", "accounts", "people", "subscriptions", "assets",
  // "expenses", "batches"} as stored.
  jsonx::Value ledger() const;
  int addFault(Fault f);
  void setStreamFault(StreamFault f);
  bool removeFault(int id);
  void clearFaults();
  // Moves the token clock forward (or back, with a negative value).
  void advanceClock(std::chrono::seconds by);
  std::chrono::seconds clockOffset() const;
  void setAutoApprove(bool on);
  void setTokenLifetime(std::chrono::seconds lifetime);
  // Registers a public client with the loopback redirect when `clientId` is empty.
  Result<IssuedTokens> issueTokens(std::string clientId = "");

  // The document store's behaviour (see DocumentSettings).
  void setDocumentSettings(DocumentSettings s);
  DocumentSettings documentSettings() const;

  // Release files: changed answers for tests of the self-updater.
  void overrideRelease(ReleaseOverride o);
  void clearReleaseOverrides();

  std::vector<LoggedRequest> requests() const;
  // The logged requests with this method (empty: any) and exact path.
  std::vector<LoggedRequest> requests(std::string_view method, std::string_view path) const;
  void clearLog();
  // The most service requests it was answering at once since the last reset.
  int inFlightPeak() const;
  void resetInFlightPeak();

  Sandbox(Key, std::unique_ptr<Server> s);

 private:
  std::unique_ptr<Server> server_;
};

}  // namespace budgora::sandbox
