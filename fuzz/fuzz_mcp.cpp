// Any bytes through the MCP server's reader: cut into lines (whole and split
// at a point the input chooses, which must agree), no line kept past the
// bound, and every line classified as a message whose answer is one line
// that echoes its id.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "cmd/mcp/mcp.h"

namespace {

using namespace budgora;
using namespace budgora::cmd::mcp;
using fuzz::check;

constexpr size_t kBound = 256;

std::vector<LineReader::Line> linesOf(std::string_view in, size_t split) {
  LineReader r(kBound);
  std::vector<LineReader::Line> out;
  auto take = [&](LineReader::Line l) { out.push_back(std::move(l)); };
  r.feed(in.substr(0, split), take);
  r.feed(in.substr(split), take);
  if (auto last = r.finish()) out.push_back(std::move(*last));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = data[0] % (in.size() + 1);
  const auto whole = linesOf(in, in.size());
  const auto parts = linesOf(in, split);
  check(whole.size() == parts.size(), "splitting changed the number of lines");
  for (size_t i = 0; i < whole.size(); ++i) {
    check(whole[i].text == parts[i].text && whole[i].tooLong == parts[i].tooLong,
          "splitting changed a line");
    check(whole[i].text.size() <= kBound, "a line past the bound was kept");
    check(whole[i].text.find('\n') == std::string::npos, "a line holds a line break");
    const Message m = parseMessage(whole[i].text);
    const std::string answer = m.kind == Message::Kind::Invalid ? errorLine(m.id, m.code, m.error)
                                                                : resultLine(m.id, jsonx::Object());
    check(answer.find('\n') == std::string::npos, "an answer spans lines");
    auto back = jsonx::DecodeExact(answer);
    check(bool(back), "an answer is not JSON");
    check(idKey(jsonx::Get(*back, "id")) == idKey(m.id), "an answer changed the id");
    if (m.kind == Message::Kind::Request)
      check(!m.method.empty() && (m.params.isNull() || m.params.isObject()),
            "a request without a method or with params that are not an object");
  }
  return 0;
}
