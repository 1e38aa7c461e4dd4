// What a route handler answers: a value the adapter writes into the HTTP
// library's response, so that handlers never touch the library and can be
// called (and tested) without a server.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "jsonx/jsonx.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox {

// A JSON document with its status and any headers beyond Content-Type.
struct JsonReply {
  int status = 200;
  jsonx::Value body;
  Headers headers;
};

// A body sent as written (HTML pages, a catalogue kept in its own order), or
// none at all when `contentType` is empty (redirects, revocation).
struct TextReply {
  int status = 200;
  std::string body;
  std::string contentType;
  Headers headers;
  // When below the body's size: the full length is announced, this many bytes
  // are sent and the connection is closed (a download cut short).
  size_t cutAfter = SIZE_MAX;
  // When set, the body goes out this many bytes at a time with `paceDelay`
  // after each piece (a slow transfer).
  size_t paceBytes = 0;
  std::chrono::milliseconds paceDelay{0};
  // When set, the body instead of `body`: bytes another owner keeps (a
  // fault's), sent from where they are.
  std::shared_ptr<const std::string> shared = nullptr;
};

// A failure in one of the two error forms the service speaks.
struct ErrorReply {
  enum class Form {
    API,    // {"error": {"code": ..., "message": ...}}
    OAuth,  // RFC 6749 section 5.2: {"error": ..., "error_description": ...}, never cached
  };
  int status = 400;
  std::string code;
  std::string message;
  Form form = Form::API;
  Headers headers;
};

// An event stream, sent as the events come. `next` is called until it answers
// nullopt (the stream ends) and may block; each text it answers is written as
// it is, so it carries its own "event:"/"data:" framing.
struct StreamReply {
  int status = 200;
  Headers headers;
  std::function<std::optional<std::string>()> next;
};

using Reply = std::variant<JsonReply, TextReply, ErrorReply, StreamReply>;

Reply json(int status, jsonx::Value body, Headers headers = {});
Reply apiError(int status, std::string code, std::string message);
Reply oauthError(int status, std::string error, std::string description);
// A page for the browser: never cached, never framed.
Reply html(int status, std::string page);
// A redirect that is never cached.
Reply redirect(int status, std::string location);
// The status of an answer, for the request log.
int statusOf(const Reply& r);

// The one place that writes an answer into the HTTP library's response.
void writeReply(Reply r, httplib::Response& res);

}  // namespace budgora::sandbox
