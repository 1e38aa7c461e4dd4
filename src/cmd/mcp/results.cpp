// What tools/call answers: the tool's result as structured content (an
// object, as the handshake revisions require) and as text, or isError with a
// message that says what to do.
#include "app/classify.h"
#include "cmd/mcp/mcp.h"
#include "output/output.h"

namespace budgora::cmd::mcp {

namespace {

// Builds the result objects for tool calls, whether the service ran the tool, the request failed,
// or the server answered or refused by itself. Every path makes a list of text blocks and passes
// it to one helper together with optional structured content and the error flag.
jsonx::Value textBlock(std::string text) {
  jsonx::Object b;
  b.set("type", "text");
  b.set("text", std::move(text));
  return b;
}

jsonx::Value callResult(jsonx::Array content, jsonx::Value structured, bool isError) {
  jsonx::Object r;
  r.set("content", std::move(content));
  // Null means there is no structured content, and the member is left out; isError is set in every
  // result, also when false.
  if (!structured.isNull()) r.set("structuredContent", std::move(structured));
  r.set("isError", isError);
  return r;
}

// Structured content is an object: anything else stands under "result".
jsonx::Value asObject(const jsonx::Value& v) {
  // A list [1,2] becomes {"result":[1,2]}, and a null becomes {"result":null}, so it is not
  // mistaken for missing content.
  if (v.isObject()) return v;
  jsonx::Object o;
  o.set("result", v);
  return o;
}

std::string messageWithHint(const output::Error& rec) {
  if (rec.Hint.empty()) return rec.Msg;
  return rec.Msg + " (" + rec.Hint + ")";
}

}  // namespace

jsonx::Value toolResult(const jsonx::Value& answer) {
  jsonx::Array content;
  // A failed tool still yields a normal result: the message goes in as text, and the service's
  // error record is kept in the structured content.
  if (!jsonx::Bool(answer, "ok")) {
    content.push_back(textBlock(agents::failureMessage(answer)));
    jsonx::Object err;
    err.set("ok", false);
    err.set("error", jsonx::Get(answer, "error"));
    return callResult(std::move(content), std::move(err), true);
  }
  const jsonx::Value& result = jsonx::Get(answer, "result");
  // A string goes in as it is, without JSON quotes; other values are written as compact JSON.
  content.push_back(
      textBlock(result.isString() ? *result.asString() : output::toCompactJSON(result)));
  // The notice is a text block of its own, so the structured content does not show that the result
  // was cut.
  if (const jsonx::Object* cut = jsonx::Obj(answer, "truncation"))
    content.push_back(textBlock("the result was cut: " + jsonx::Str(jsonx::Value(*cut), "hint")));
  return callResult(std::move(content), asObject(result), false);
}

jsonx::Value failedResult(const Err& e) {
  const output::Error rec = classify(e);
  jsonx::Array content;
  content.push_back(textBlock(messageWithHint(rec)));
  return callResult(std::move(content), rec.Doc(), true);
}

jsonx::Value ownResult(const jsonx::Value& value, std::string_view text) {
  jsonx::Array content;
  content.push_back(textBlock(std::string(text)));
  return callResult(std::move(content), asObject(value), false);
}

jsonx::Value refusedResult(std::string_view message) {
  jsonx::Array content;
  content.push_back(textBlock(std::string(message)));
  return callResult(std::move(content), {}, true);
}

}  // namespace budgora::cmd::mcp
