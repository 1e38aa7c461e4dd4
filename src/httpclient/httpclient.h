// The one HTTP client of the program, on libcurl. It sends the program's user
// agent, follows no redirects (a 3xx is handed back as the answer), limits only
// the connect-and-TLS phase (15 s), takes proxies from the environment, honours
// SSL_CERT_FILE / SSL_CERT_DIR, shares one connection cache between all threads
// and ends a running transfer within ~50 ms of its context being cancelled, an
// interrupt, or a passed deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/err.h"

namespace budgora::httpclient {

// Every failure of the transport (name resolution, connection, TLS, a broken
// answer) carries this identity; its message names the method and the URL.
// Cancellations and passed deadlines do not: they wrap the context's error
// (ErrCanceled / ErrDeadlineExceeded) instead.
inline const Sentinel ErrNetwork{"network error"};
// Added to a failure that came after the request had gone out (the service
// may have acted on it), whatever the failure's own identity.
inline const Sentinel ErrRequestSent{"the request was sent"};

inline constexpr std::chrono::seconds kConnectTimeout{15};
// Bodies of answers outside 200-299 are kept up to this size (the rest is cut).
inline constexpr size_t kMaxErrorBody = 1 << 20;

struct Header {
  std::string name;
  std::string value;
};

// Header fields in order; names compare without regard to case.
class Headers {
 public:
  // Replaces every field of that name with one field (at the first one's place).
  void set(std::string_view name, std::string_view value);
  void add(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  // The first value of the name, or "" when absent.
  std::string get(std::string_view name) const;
  std::optional<std::string> find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name).has_value(); }
  std::vector<std::string> values(std::string_view name) const;
  const std::vector<Header>& all() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<Header> fields_;
};

// One part of a multipart/form-data body: its data in memory, or the file at
// `path` streamed from disk when `path` is set.
struct Part {
  std::string name;
  std::string filename;  // empty: no filename
  std::string contentType;
  std::string data;
  std::string path;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // The body sent as it is (with Content-Length) when non-empty ...
  std::string body;
  // ... or the content of this file, streamed, with Content-Length of its size
  // (uploads) ...
  std::string bodyFile;
  // ... or, when not -1, this open file read from its start, streamed, with
  // Content-Length `bodyLength` (an upload of the very file that was hashed,
  // never a file opened again by name) ...
  int bodyFd = -1;
  uint64_t bodyLength = 0;
  // ... or, when non-empty, a multipart/form-data body built from these parts.
  std::vector<Part> multipart;
  // Told once, before the first piece of a 2xx body reaches the sink, the
  // length the answer announced (its Content-Length, as sent): a reader that
  // keeps the whole body can make room for it at once rather than growing.
  std::function<void(uint64_t)> onLength;
  // Told the bytes of a streamed body handed to the connection so far, as
  // they go (an upload's progress).
  std::function<void(uint64_t)> onSent;

  Request() = default;
  Request(std::string m, std::string u) : method(std::move(m)), url(std::move(u)) {}
  Request& setHeader(std::string_view name, std::string_view value) {
    headers.set(name, value);
    return *this;
  }
};

struct Response {
  int status = 0;
  Headers headers;
  // The whole answer body when no sink took it; for answers outside 200-299 at
  // most kMaxErrorBody bytes (`truncated` tells whether more was cut).
  std::string body;
  bool truncated = false;

  std::string header(std::string_view name) const { return headers.get(name); }
  bool ok() const { return status >= 200 && status <= 299; }
};

// Receives the body of a 2xx answer piece by piece as it arrives. Returning
// false stops the transfer; `Do` then fails with ErrSinkStopped.
using Sink = std::function<bool(std::string_view chunk)>;
inline const Sentinel ErrSinkStopped{"the answer's reader stopped the transfer"};

// "budgora-cli/<version> (<os>/<arch>)" with this build's own names ("linux/amd64").
std::string UserAgent(std::string_view version);
// The operating system and processor architecture names used in the user agent.
std::string_view OS();
std::string_view Arch();

// A cheap, copyable handle; all copies share one connection cache. Safe to use
// from many threads at once.
class Client {
 public:
  static Client New(std::string_view version);

  // Sends the request and reads the answer. Any status is an answer (no error);
  // the error is a transport failure (ErrNetwork), the context's end, or a
  // stopped sink. User-Agent is always this client's.
  Result<Response> Do(const Context& ctx, const Request& req, const Sink& sink = nullptr) const;

  const std::string& userAgent() const;

 private:
  struct Impl;
  explicit Client(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// URL helpers on libcurl's escaping: QueryEscape makes a form value (space as
// "+"), PathEscape one path segment (space as "%20", "/" escaped).
std::string QueryEscape(std::string_view s);
std::string PathEscape(std::string_view s);
// Decodes %XX (and "+" as space in query form); fails on a malformed escape.
Result<std::string> QueryUnescape(std::string_view s);
// "a=1&b=x+y" from ordered pairs, each side query-escaped.
std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& form);

// The proxy from the environment that a request to `url` goes through, as
// "http://proxy:3128 from https_proxy" (never its user information), or "".
std::string ProxyFor(std::string_view url);

// The parts of an absolute URL (via curl_url); fails when it does not parse.
struct URLParts {
  std::string scheme;
  std::string host;  // lower-cased; IPv6 literals keep their brackets
  std::string port;  // as written; empty when absent
  std::string path;
  std::string query;
};
Result<URLParts> ParseURL(std::string_view url);

}  // namespace budgora::httpclient
