// Reading a batch: the input is decoded whole before any operation is
// checked, and every check runs before anything is sent, so that a mistake
// anywhere in the file costs no request.
#include <fmt/format.h>

#include <set>

#include "cmd/agents/batch.h"
#include "core/quote.h"
#include "core/text.h"

namespace budgora::cmd::agents {

namespace {

using Failed = std::unexpected<std::string>;

// One element of the input: an operation, or a null (refused once positions
// are known).
struct Slot {
  std::optional<Op> op;
};

// A member that must hold a text; null reads as empty.
std::expected<std::string, std::string> textMember(std::string_view key, jsonx::Value& v) {
  if (v.isNull()) return std::string();
  if (std::string* s = v.asString()) return std::move(*s);
  return Failed(fmt::format("\"{}\" must be a text", key));
}

// The members of one operation, names matched without regard to case. The
// operation is decoded once; only a body, passed on as written, needs the
// members' texts as well, read again from the same input.
std::expected<Slot, std::string> decodeOp(std::string_view raw) {
  auto v = jsonx::DecodeExact(raw);
  if (!v) return Failed(v.error().message());
  if (v->isNull()) return Slot{};
  jsonx::Object* obj = v->asObject();
  if (!obj) return Failed("not a JSON object");
  std::optional<std::vector<std::pair<std::string, std::string>>> texts;
  Op op;
  // The decoded members and their texts are in the same order, duplicates
  // included, so one index serves both.
  for (size_t i = 0; i < obj->members().size(); ++i) {
    auto& [key, value] = obj->members()[i];
    std::string k = asciiLower(key);
    std::string* text = k == "id"     ? &op.id
                        : k == "tool" ? &op.tool
                        : k == "api"  ? &op.api
                                      : nullptr;
    if (text) {
      auto t = textMember(k, value);
      if (!t) return Failed(t.error());
      *text = std::move(*t);
    } else if (k == "args") {
      op.args = std::move(value);
    } else if (k == "body") {
      if (value.isNull()) {
        op.body.reset();
        continue;
      }
      if (!texts) {
        auto members = jsonx::RawMembers(raw);
        if (!members) return Failed(members.error().message());
        texts = std::move(*members);
      }
      if (i >= texts->size()) return Failed("the operation's members cannot be read");
      op.body = std::move((*texts)[i].second);
    }
  }
  return Slot{std::move(op)};
}

std::expected<std::vector<Slot>, std::string> decodeArray(std::string_view input) {
  auto whole = jsonx::DecodeExact(input);
  if (!whole || !whole->isArray())
    return Failed("the batch is not a JSON array of operations: " +
                  (whole ? std::string("not an array") : whole.error().message()));
  auto elements = jsonx::RawElements(input);
  if (!elements)
    return Failed("the batch is not a JSON array of operations: " + elements.error().message());
  std::vector<Slot> slots;
  for (size_t i = 0; i < elements->size(); ++i) {
    auto s = decodeOp((*elements)[i]);
    if (!s)
      return Failed(fmt::format("the batch is not a JSON array of operations: element {}: {}",
                                i + 1, s.error()));
    slots.push_back(std::move(*s));
  }
  return slots;
}

std::expected<std::vector<Slot>, std::string> decodeLines(std::string_view input) {
  std::vector<Slot> slots;
  size_t number = 0;
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    ++number;
    if (line.size() > kMaxLine)
      return Failed(fmt::format("cannot read the batch: line {} is longer than 16 MiB", number));
    line = trimASCII(line);
    if (line.empty()) continue;
    auto s = decodeOp(line);
    if (!s) return Failed(fmt::format("batch line {} is not a JSON object: {}", number, s.error()));
    slots.push_back(std::move(*s));
  }
  return slots;
}

// "METHOD /path" into the operation's method and path.
bool splitAPI(Op& op) {
  std::string_view api = trimASCII(op.api);
  size_t space = api.find(' ');
  if (space == std::string_view::npos) return false;
  op.method = asciiUpper(api.substr(0, space));
  op.path = std::string(trimASCII(api.substr(space + 1)));
  static const std::set<std::string> methods{"GET", "PUT", "POST", "PATCH", "DELETE"};
  return methods.contains(op.method) && !op.path.empty();
}

std::expected<std::vector<Op>, std::string> check(std::vector<Slot> slots) {
  std::vector<Op> ops;
  std::set<std::string> seen;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].op) return Failed(fmt::format("operation {} is null", i + 1));
    Op op = std::move(*slots[i].op);
    if (op.id.empty()) op.id = std::to_string(i + 1);
    if (!seen.insert(op.id).second)
      return Failed(fmt::format("operation id {} is used twice", quote(op.id)));
    if (!op.tool.empty() && !op.api.empty())
      return Failed(fmt::format("operation {} has both tool and api", op.id));
    if (op.isTool()) {
      if (op.args.isNull()) op.args = jsonx::Object();
      if (!op.args.isObject())
        return Failed(fmt::format("operation {}: args must be a JSON object", op.id));
    } else if (op.api.empty()) {
      return Failed(fmt::format("operation {} needs \"tool\" or \"api\"", op.id));
    } else if (!splitAPI(op)) {
      return Failed(fmt::format(
          "operation {}: api must be \"METHOD /path\" (GET, POST, PUT, PATCH or DELETE)", op.id));
    }
    ops.push_back(std::move(op));
  }
  if (ops.size() > kMaxOps) return Failed("at most 1000 operations per batch");
  return ops;
}

}  // namespace

std::expected<std::vector<Op>, std::string> readBatch(std::string_view input) {
  std::string_view text = trimASCII(input);
  if (text.empty()) return Failed("the batch is empty");
  auto slots = text.front() == '[' ? decodeArray(text) : decodeLines(text);
  if (!slots) return Failed(slots.error());
  return check(std::move(*slots));
}

}  // namespace budgora::cmd::agents
