// The batch runner's input: operations read from a JSON array or JSON Lines,
// checked before anything is sent. Pure, so that it can be fuzzed and tested
// without a command or a service.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonx/jsonx.h"

namespace budgora::cmd::agents {

struct Op {
  std::string id;  // the position (from 1) when the input gave none
  std::string tool;
  jsonx::Value args;                // a tool operation's argument object
  std::string api;                  // "METHOD /path" as written
  std::optional<std::string> body;  // an API operation's body, as written
  std::string method;               // upper-cased
  std::string path;                 // trimmed
  bool isTool() const { return !tool.empty(); }
};

inline constexpr size_t kMaxOps = 1000;
inline constexpr size_t kGroupSize = 50;
inline constexpr size_t kMaxLine = size_t{16} << 20;

// The operations of a batch, every one checked; otherwise the message of the
// first problem (a usage error's text).
std::expected<std::vector<Op>, std::string> readBatch(std::string_view input);

}  // namespace budgora::cmd::agents
