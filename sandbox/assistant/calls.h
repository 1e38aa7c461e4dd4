// Direct tool calls: one call ("chat/tools/call") or a group of up to 50
// ("chat/tools/batch"), each checked against its tool's schema and run on the
// ledger, writes recorded as change batches of the actor "ai".
#pragma once

#include <expected>
#include <string>

#include "jsonx/jsonx.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

inline constexpr size_t kMaxBatchCalls = 50;

// Under State::mu: the answer of one call, {"ok", "name", "result", "error",
// "summary", "duration_ms"}; a failure of the tool is an answer too.
jsonx::Object runToolCall(State& st, const std::string& name, const jsonx::Value& args,
                          const jsonx::Value& chatId);

// What a tool gives back: its result and summary, or its error.
struct ToolFailure {
  std::string code;
  std::string message;
  std::string hint;
};
struct ToolDone {
  jsonx::Value result;
  std::string summary;
};
using ToolResult = std::expected<ToolDone, ToolFailure>;

// Under State::mu: runs a tool whose arguments already fit its schema.
ToolResult runTool(State& st, const std::string& name, const jsonx::Object& args,
                   const jsonx::Value& chatId);

}  // namespace budgora::sandbox
