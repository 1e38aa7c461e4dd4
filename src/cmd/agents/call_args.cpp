// The argument object of `call`, merged from its sources: the file, then the
// positional object (or stdin), then each --arg. Numbers keep the text they
// were written as.
#include "cmd/agents/agents.h"
#include "core/quote.h"
#include "core/text.h"

namespace budgora::cmd::agents {

jsonx::Value parseValue(std::string_view text) {
  if (auto v = jsonx::DecodeExact(text)) return std::move(*v);
  return jsonx::Value(text);
}

Result<> mergeJSONObject(jsonx::Object& target, std::string_view bytes, std::string_view label) {
  std::string_view text = trimASCII(bytes);
  if (text.empty()) return {};
  const std::string mustBe = std::string(label) + " must be a JSON object";
  auto first = jsonx::Decode(text);
  if (!first && first.error().is(jsonx::ErrTooDeep))
    return fail(mustBe + ": " + jsonx::ErrTooDeep.text);
  if (!first || !first->isObject()) return fail(mustBe);
  if (!jsonx::DecodeExact(text))
    return fail(std::string(label) + " has trailing data after the JSON object");
  for (auto& [k, v] : *first->asObject()) target.set(k, std::move(v));
  return {};
}

Result<> setArg(jsonx::Object& target, std::string_view pair) {
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos || eq == 0)
    return fail("--arg " + quote(pair) + " must be key=value");
  target.set(std::string(pair.substr(0, eq)), parseValue(pair.substr(eq + 1)));
  return {};
}

}  // namespace budgora::cmd::agents
