// JSON-RPC 2.0 messages as the clients send them: one object a line. What
// cannot be a request, a notification or a response becomes the error it is
// answered with.
#include <fmt/format.h>

#include "cmd/mcp/mcp.h"
#include "output/output.h"

namespace budgora::cmd::mcp {

namespace {

// Turns one line of input into a classified message and writes the reply lines. Parsing does not
// fail as such: input that breaks a rule comes back as an Invalid message holding the error code,
// the text and, once it has been read, the id to answer with. The checks therefore run in a fixed
// order, with the id before the version, method and params. The reply builders return their text
// without a line break, which the writer adds.
Message invalid(int code, std::string msg, jsonx::Value id = {}) {
  Message m;
  m.kind = Message::Kind::Invalid;
  m.code = code;
  m.error = std::move(msg);
  m.id = std::move(id);
  return m;
}

// A string, or an integer written without fraction or exponent.
bool validId(const jsonx::Value& id) {
  // A number that did not decode as an int64 is judged by its text: 12345678901234567890 passes,
  // while 1.5 and 1e3 do not.
  if (id.isString() || id.asInt()) return true;
  const jsonx::Number* n = id.asNumber();
  if (!n || n->text.empty()) return false;
  return n->text.find_first_of(".eE") == std::string::npos;
}

}  // namespace

Message parseMessage(std::string_view line) {
  auto doc = jsonx::DecodeExact(line);
  if (!doc) return invalid(kParseError, "Parse error: " + doc.error().message());
  if (doc->isArray())
    return invalid(kInvalidRequest, "batches are not accepted: send one message a line");
  const jsonx::Object* o = doc->asObject();
  if (!o) return invalid(kInvalidRequest, "Invalid Request: a message is a JSON object");
  const jsonx::Value* id = o->find("id");
  // Presence is what counts, not the value: "id": null has an id, so it is refused below and not
  // taken for a notification.
  const bool hasId = id != nullptr;
  if (hasId && !validId(*id))
    return invalid(kInvalidRequest, "Invalid Request: id must be a string or an integer");
  // Copied out now so that every later error can carry it; without an id it stays null.
  jsonx::Value theId = hasId ? *id : jsonx::Value();
  const jsonx::Value* version = o->find("jsonrpc");
  if (!version || !version->isString() || *version->asString() != "2.0")
    return invalid(kInvalidRequest, "Invalid Request: \"jsonrpc\" must be \"2.0\"", theId);
  const jsonx::Value* method = o->find("method");
  if (!method) {
    // Only a message without a method can be a response, and it needs an id as well; a "result"
    // without an id falls through to the error below.
    if (hasId && (o->contains("result") || o->contains("error"))) {
      Message m;
      m.kind = Message::Kind::Response;
      m.id = std::move(theId);
      return m;
    }
    return invalid(kInvalidRequest, "Invalid Request: no method", theId);
  }
  if (!method->isString() || method->asString()->empty())
    return invalid(kInvalidRequest, "Invalid Request: method must be a text", theId);
  Message m;
  m.bytes = line.size();
  m.method = *method->asString();
  // An explicit null is treated like absent params, and both leave m.params null.
  if (const jsonx::Value* params = o->find("params"); params && !params->isNull()) {
    if (!params->isObject()) {
      if (!hasId) return invalid(kInvalidParams, "params must be an object");
      return invalid(kInvalidParams, "Invalid params: params must be an object", theId);
    }
    m.params = *params;
  }
  if (!hasId) {
    m.kind = Message::Kind::Notification;
    return m;
  }
  // Reached only with an id, since messages without one have already returned as notifications.
  if (m.method.starts_with("notifications/"))
    return invalid(
        kInvalidRequest,
        fmt::format("Invalid Request: {} is a notification; send it without an id", m.method),
        theId);
  m.kind = Message::Kind::Request;
  m.id = std::move(theId);
  return m;
}

std::string resultLine(const jsonx::Value& id, const jsonx::Value& result) {
  jsonx::Object o;
  o.set("jsonrpc", "2.0");
  o.set("id", id);
  o.set("result", result);
  return output::toCompactJSON(o);
}

// The result is pasted in unchecked, so the caller must pass valid JSON without line breaks, or
// the one-line framing is broken.
std::string resultLineText(const jsonx::Value& id, std::string_view result) {
  return "{\"id\":" + output::toCompactJSON(id) +
         ",\"jsonrpc\":\"2.0\",\"result\":" + std::string(result) + "}";
}

std::string errorLine(const jsonx::Value& id, int code, std::string_view message,
                      const jsonx::Value& data) {
  jsonx::Object e;
  e.set("code", code);
  e.set("message", message);
  // Null stands for no data, and the member is then left out instead of being sent as null.
  if (!data.isNull()) e.set("data", data);
  jsonx::Object o;
  o.set("jsonrpc", "2.0");
  o.set("id", id);
  o.set("error", std::move(e));
  return output::toCompactJSON(o);
}

std::string idKey(const jsonx::Value& id) { return output::toCompactJSON(id); }

}  // namespace budgora::cmd::mcp
