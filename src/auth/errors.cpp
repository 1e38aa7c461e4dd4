// Reading failed answers: the service's API errors, OAuth errors and plain
// {"detail"} / {"message"} bodies all give a code and a message.
#include <charconv>
#include <string>

#include "auth/oauth.h"
#include "core/text.h"
#include "jsonx/jsonx.h"

namespace budgora::auth {
namespace {

// Turns failed HTTP answers into typed errors with a readable text. ParseHTTPError keeps a capped
// copy of the body, takes a code and a detail from whichever JSON shape it finds, and
// HTTPError::error falls back on this status table when no detail was found. parseOAuthError is
// the stricter reader: it gives nothing unless the body is an OAuth error, so a caller can try it
// first and then use ParseHTTPError. The asErr overloads wrap either struct, with its text, into
// an Err.
std::string_view reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

// A member that must be a text when present: absent and null read as "";
// another type makes `ok` false (the body is then not of the expected shape).
std::string textMember(const jsonx::Object& o, std::string_view key, bool& ok) {
  const jsonx::Value* v = o.find(key);
  if (!v || v->isNull()) return {};
  if (const std::string* s = v->asString()) return *s;
  // The flag is only ever cleared, so one flag can gather the outcome of several reads.
  ok = false;
  return {};
}

// Reads a whole, non-negative decimal number with optional blanks around it; "120" gives 120,
// while "", "-3" and "1.5" give nothing.
std::optional<int> wholeNumber(std::string_view s) {
  s = trimASCII(s);
  if (s.empty()) return std::nullopt;
  int n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The end check rejects trailing text ("1.5" stops at the dot), and the error code covers values
  // too large for an int.
  if (ec != std::errc() || p != s.data() + s.size() || n < 0) return std::nullopt;
  return n;
}

}  // namespace

// The server's own detail wins, then the standard phrase; a status outside the table, such as 599,
// reads "HTTP 599".
std::string HTTPError::error() const {
  if (!Detail.empty()) return Detail;
  std::string_view r = reasonPhrase(Status);
  if (!r.empty()) return std::string(r);
  return "HTTP " + std::to_string(Status);
}

bool HTTPError::AuthRequired() const {
  // A plain 403 means the account may not do this, so only the one code makes it a matter of
  // signing in. ParseHTTPError may have taken that code from "reason_code".
  return Status == 401 || (Status == 403 && Code == "BGCHAT_AUTH_REQUIRED");
}

std::string OAuthError::error() const {
  // With a description the text reads "invalid_grant: token expired"; without one there is no
  // dangling colon.
  if (Description.empty()) return Code;
  return Code + ": " + Description;
}

Err asErr(HTTPError h) {
  // The text is built before the move, because argument evaluation order is unspecified and `h`
  // could already be emptied.
  std::string msg = h.error();
  return Err::with(std::move(msg), std::move(h));
}

Err asErr(OAuthError o) {
  // Built first for the same reason as in the HTTPError overload.
  std::string msg = o.error();
  return Err::with(std::move(msg), std::move(o));
}

HTTPError ParseHTTPError(int status, const httpclient::Headers& headers, std::string_view body) {
  HTTPError h;
  h.Status = status;
  h.Body = std::string(body.substr(0, kMaxErrorBody));

  std::string detail, message;
  auto doc = jsonx::DecodeExact(body);
  // `o` points into `doc`, which therefore has to stay alive while the members are read.
  const jsonx::Object* o = doc ? doc->asObject() : nullptr;
  if (o) {
    bool ok = true;
    std::string description = textMember(*o, "error_description", ok);
    std::string reason = textMember(*o, "reason_code", ok);
    detail = textMember(*o, "detail", ok);
    message = textMember(*o, "message", ok);
    // One mistyped member above means the code is not looked for at all; `detail` and `message`
    // still serve as fallbacks below.
    if (ok) {
      const jsonx::Value* e = o->find("error");
      const jsonx::Object* eo = e ? e->asObject() : nullptr;
      // Starts true only for an object, and textMember clears it when "code" or "message" has
      // another type.
      bool shaped = eo != nullptr;
      std::string code, msg;
      if (eo) {
        code = textMember(*eo, "code", shaped);
        msg = textMember(*eo, "message", shaped);
      }
      // {"error":{"code":"X","message":"m"}} gives code X and detail m.
      // {"error":"invalid_grant","error_description":"expired"} takes the next branch and gives
      // code invalid_grant and detail expired.
      if (shaped && (!code.empty() || !msg.empty())) {
        h.Code = code;
        h.Detail = msg;
      } else if (const std::string* s = e ? e->asString() : nullptr) {
        h.Code = *s;
        h.Detail = description;
      }
      // A non-empty reason_code replaces the code found under "error".
      if (!reason.empty()) h.Code = reason;
    }
  }
  // Trimming comes before each empty test, so a detail of blanks alone gives way to "detail" and
  // then to "message".
  h.Detail = std::string(trimASCII(h.Detail));
  if (h.Detail.empty()) h.Detail = std::string(trimASCII(detail));
  if (h.Detail.empty()) h.Detail = std::string(trimASCII(message));

  if (auto ra = headers.find("Retry-After")) {
    // Only the seconds form is understood; an HTTP date is no whole number and leaves RetryAfter
    // at its default.
    if (auto n = wholeNumber(*ra)) h.RetryAfter = *n;
  }
  return h;
}

HTTPError ReadHTTPError(const httpclient::Response& resp) {
  std::string_view body = resp.body;
  return ParseHTTPError(resp.status, resp.headers, body.substr(0, kMaxErrorBody));
}

std::optional<OAuthError> parseOAuthError(int status, std::string_view body) {
  auto doc = jsonx::DecodeExact(body);
  if (!doc) return std::nullopt;
  const jsonx::Object* o = doc->asObject();
  if (!o) return std::nullopt;
  const jsonx::Value* e = o->find("error");
  const std::string* code = e ? e->asString() : nullptr;
  // An object under "error" has no text code, so such a body is left to ParseHTTPError.
  if (!code || code->empty()) return std::nullopt;
  bool ok = true;
  std::string description = textMember(*o, "error_description", ok);
  if (!ok) return std::nullopt;
  return OAuthError{status, *code, std::move(description)};
}

}  // namespace budgora::auth
