/*
 * Builds the common kinds of Reply and writes any Reply into the HTTP library's response.
 * writeReply owns the value and visits it with Writer, whose overloads set the status and headers,
 * then hand over a finished body, a sized provider or a chunked one. Because the reply is owned,
 * they may move its body or callback into the response, which needs them after writeReply has
 * returned.
 */
#include <algorithm>
#include <memory>
#include <thread>

#include "output/output.h"
#include "sandbox/http/reply.h"

namespace budgora::sandbox {
namespace {

// With the charset named the HTTP library leaves the answer uncompressed: on
// loopback its brotli (at the slowest setting) would cost more than the page
// itself, and measurements of the client would measure it instead.
constexpr const char* kJsonType = "application/json; charset=utf-8";

void setHeaders(httplib::Response& res, const Headers& headers) {
  for (const auto& [k, v] : headers) res.set_header(k, v);
}

jsonx::Value errorDocument(const ErrorReply& e) {
  jsonx::Object doc;
  if (e.form == ErrorReply::Form::OAuth) {
    doc.set("error", e.code);
    // An empty message drops the key here, while the API form below carries "message" even when it
    // is empty.
    if (!e.message.empty()) doc.set("error_description", e.message);
    return doc;
  }
  jsonx::Object err;
  err.set("code", e.code);
  err.set("message", e.message);
  doc.set("error", std::move(err));
  return doc;
}

struct Writer {
  httplib::Response& res;

  void operator()(JsonReply& r) const {
    res.status = r.status;
    setHeaders(res, r.headers);
    res.set_content(output::toJSON(r.body) + "\n", kJsonType);
  }
  void operator()(TextReply& r) const {
    res.status = r.status;
    setHeaders(res, r.headers);
    // A cut counts only below the body's size: 10 bytes with `cutAfter` 10 go out whole by the
    // plain path.
    if (r.shared || r.cutAfter < r.body.size() || r.paceBytes > 0) return provide(r);
    if (!r.contentType.empty()) res.set_content(std::move(r.body), r.contentType);
  }
  // A body written from where it is kept, and cut short or paced when asked.
  void provide(TextReply& r) const {
    // The provider must be copyable and outlive this call, so it holds the bytes by shared
    // pointer, whether they came from another owner or from the reply itself.
    auto body =
        r.shared ? std::move(r.shared) : std::make_shared<const std::string>(std::move(r.body));
    // Read now, because the capture below empties `body`.
    const size_t length = body->size();
    if (length == 0) return res.set_content("", r.contentType);
    const size_t upTo = std::min(r.cutAfter, length);
    res.set_content_provider(
        length, r.contentType,
        [body = std::move(body), upTo, piece = r.paceBytes, pause = r.paceDelay](
            size_t offset, size_t room, httplib::DataSink& sink) {
          // False makes the library drop the connection short of the length.
          if (offset >= upTo) return false;
          // With 10 bytes, a cut at 6, pieces of 4 and ample room, the calls send 4 bytes, then 2,
          // and the third, at offset 6, returns false. Uncut, `upTo` is the full length.
          size_t n = std::min(room, upTo - offset);
          if (piece > 0) n = std::min(n, piece);
          if (!sink.write(body->data() + offset, n)) return false;
          // The pause holds the connection's thread, and follows the last piece too.
          if (piece > 0 && pause.count() > 0) std::this_thread::sleep_for(pause);
          return true;
        });
  }
  void operator()(ErrorReply& r) const {
    res.status = r.status;
    setHeaders(res, r.headers);
    if (r.form == ErrorReply::Form::OAuth) {
      res.set_header("Cache-Control", "no-store");
      res.set_header("Pragma", "no-cache");
    }
    res.set_content(output::toJSON(errorDocument(r)) + "\n", kJsonType);
  }
  void operator()(StreamReply& r) const {
    res.status = r.status;
    setHeaders(res, r.headers);
    res.set_header("Cache-Control", "no-store");
    // The dispatcher has released State::mu by the time this runs, so a `next` that blocks does
    // not hold up other requests.
    res.set_chunked_content_provider(
        "text/event-stream", [next = std::move(r.next)](size_t, httplib::DataSink& sink) {
          // An empty `next` ends the stream at once, with no event sent.
          std::optional<std::string> event = next ? next() : std::nullopt;
          if (!event) {
            sink.done();
            return true;
          }
          // False tells the library the peer is gone and the stream ends.
          return sink.write(event->data(), event->size());
        });
  }
};

}  // namespace

Reply json(int status, jsonx::Value body, Headers headers) {
  return JsonReply{status, std::move(body), std::move(headers)};
}

Reply apiError(int status, std::string code, std::string message) {
  return ErrorReply{status, std::move(code), std::move(message), ErrorReply::Form::API, {}};
}

Reply oauthError(int status, std::string error, std::string description) {
  return ErrorReply{status, std::move(error), std::move(description), ErrorReply::Form::OAuth, {}};
}

Reply html(int status, std::string page) {
  return TextReply{status,
                   std::move(page),
                   "text/html; charset=utf-8",
                   {{"Cache-Control", "no-store"},
                    {"X-Frame-Options", "DENY"},
                    {"Content-Security-Policy",
                     "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'"}}};
}

Reply redirect(int status, std::string location) {
  return TextReply{
      status, "", "", {{"Cache-Control", "no-store"}, {"Location", std::move(location)}}};
}

int statusOf(const Reply& r) {
  // Each alternative has its own `status`, so one generic lambda serves them; a new alternative
  // without it would not compile.
  return std::visit([](const auto& v) { return v.status; }, r);
}

void writeReply(Reply r, httplib::Response& res) { std::visit(Writer{res}, r); }

}  // namespace budgora::sandbox
