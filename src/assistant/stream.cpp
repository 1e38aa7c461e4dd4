// Running a turn: the first request, the stream read as it arrives, and the
// resumes after a dropped connection.
#include <fmt/format.h>

#include <optional>

#include "app/requests.h"
#include "assistant/sse.h"
#include "assistant/turn.h"
#include "auth/oauth.h"
#include "core/text.h"

namespace budgora::assistant {

using cmd::apiPath;
using cmd::app;
using cmd::Body;
using cmd::call;

namespace {

// A content type longer than this is cut in the message that names it.
constexpr size_t kMaxShownType = 80;

// One request's answer as far as the turn cares: its status and headers, and
// the first bytes of its body, kept in case it is not a stream after all.
struct streamAnswer {
  int status = 0;
  httpclient::Headers headers;
  std::string head;
};

// Sends one request of the turn and hands its body to `feed` as it arrives.
// A failure that came after the stream had started is the stream's error
// (`broken`), not the request's.
Result<streamAnswer> transferStream(const Context& ctx, const app& a, const std::string& method,
                                    const std::string& path, const std::optional<std::string>& body,
                                    sseReader& reader, replyPrinter& p,
                                    std::optional<Err>& broken) {
  const std::string url = apiPath(a.apiURL, path);
  streamAnswer got;
  bool started = false;
  auto sink = [&](std::string_view chunk) {
    started = true;
    if (got.head.size() < kMaxNonStream)
      got.head.append(chunk.substr(0, kMaxNonStream - got.head.size()));
    const bool more = reader.feed(chunk);
    p.flush();
    return more;
  };
  if (a.transport) {
    auto ans = TRY(a.transport(ctx, call{method, url, body}));
    sink(ans.body);
    got.status = ans.status;
    got.headers = std::move(ans.headers);
    return got;
  }
  auto factory = [&]() -> Result<httpclient::Request> {
    httpclient::Request req(method, url);
    req.setHeader("Accept", "text/event-stream");
    if (body) {
      req.setHeader("Content-Type", "application/json");
      req.body = *body;
    }
    return req;
  };
  auto resp = a.session->Do(ctx, factory, sink);
  if (resp) {
    got.status = resp->status;
    got.headers = std::move(resp->headers);
    return got;
  }
  const Err& e = resp.error();
  // The reader ended the transfer itself (a terminal event, a line too long).
  if (reader.ended() && e.is(httpclient::ErrSinkStopped)) {
    got.headers.set("Content-Type", "text/event-stream");
    return got;
  }
  if (!started || e.as<auth::HTTPError>()) return fail(e);
  broken = e;
  got.headers.set("Content-Type", "text/event-stream");
  return got;
}

Err endedEarly(const Result<>& read) {
  const std::string why = read ? std::string(ErrUnexpectedEOF.text) : read.error().message();
  return read ? Err("the reply stream ended early: " + why)
              : Err::wrap("the reply stream ended early: " + why, read.error());
}

// A successful answer that is not an event stream says so: its status alone
// ("the server answered HTTP 200") reads as if the request had worked.
Err notAStream(const streamAnswer& ans) {
  auth::HTTPError h = auth::ParseHTTPError(ans.status, ans.headers, ans.head);
  if (ans.status >= 200 && ans.status < 300) {
    const std::string full = ans.headers.get("Content-Type");
    std::string_view type = full;
    type = trimSpace(type.substr(0, type.find(';')));
    if (type.size() > kMaxShownType) type = type.substr(0, kMaxShownType);
    h.Detail = fmt::format("the server's answer was not an event stream (HTTP {}{}{})", ans.status,
                           type.empty() ? "" : ", ", ui::CleanLine(type));
  }
  return auth::asErr(std::move(h));
}

}  // namespace

Result<> streamTurn(const Context& ctx, const app& a, std::string_view firstMethod,
                    std::string_view firstPath, turnState& t, const Body& firstBody) {
  ui::Spinner spinner = a.spin("Thinking");
  replyPrinter p(a, [&spinner] { spinner.Stop(); });
  // Every way out ends a reply line left open, so that whatever comes next
  // (the follow-ups, a warning, the error line) starts on a line of its own.
  auto finish = [&](Result<> r) -> Result<> {
    if (p.pending()) p.endLine();
    spinner.Stop();
    return r;
  };
  std::string method(firstMethod), path(firstPath);
  std::optional<std::string> body = firstBody.bytes();
  for (int reconnects = 0;; ++reconnects) {
    sseReader reader([&](std::string_view id, std::string_view ev, std::string_view data) {
      return onEvent(a, id, ev, data, t, p);
    });
    std::optional<Err> broken;
    auto ans = transferStream(ctx, a, method, path, body, reader, p, broken);
    if (!ans) {
      const auth::HTTPError* h = ans.error().as<auth::HTTPError>();
      if (reconnects > 0 && h && h->Status == 404) {
        t.status = "done";
        t.cutShort = true;
        t.notices.push_back(
            "the connection dropped; read the stored reply with `budgora chats show " + t.chatID +
            "`");
        return finish({});
      }
      return finish(fail(ans.error()));
    }
    if (!ans->headers.get("Content-Type").starts_with("text/event-stream"))
      return finish(fail(notAStream(*ans)));
    const Result<> read = reader.end(broken);
    if (!t.status.empty()) return finish({});
    if (ctx.done()) return finish(fail(ctx.err().value_or(Err::of(ErrCanceled))));
    if (t.turnID.empty() || reconnects >= kMaxResumes) return finish(fail(endedEarly(read)));
    method = "GET";
    body.reset();
    path = "chat/turns/" + httpclient::PathEscape(t.turnID) +
           "/events?after_seq=" + std::to_string(t.lastSeq);
    if (!ctx.sleepFor(kResumeStep * (reconnects + 1)))
      return finish(fail(ctx.err().value_or(Err::of(ErrCanceled))));
  }
}

}  // namespace budgora::assistant
