// What the tool implementations share: their failures and the change batch
// of the actor "ai". Each runs under State::mu with arguments already checked
// against its schema.
#pragma once

#include <string>
#include <vector>

#include "sandbox/assistant/calls.h"

namespace budgora::sandbox::tools {

inline std::unexpected<ToolFailure> invalid(std::string message) {
  return std::unexpected(ToolFailure{"VALIDATION", std::move(message), "fix the arguments"});
}
inline std::unexpected<ToolFailure> notFound(std::string message) {
  return std::unexpected(ToolFailure{"NOT_FOUND", std::move(message), ""});
}

// Records the changes as one batch by the assistant; its id.
inline std::string recordAsAI(State& st, std::string summary, std::vector<Change> changes) {
  std::string id = st.ledger.record(st.nowMs(), std::move(summary), std::move(changes));
  st.ledger.batches.back().actor = "ai";
  return id;
}

ToolResult addExpense(State& st, const jsonx::Object& args);
ToolResult addManyExpenses(State& st, const jsonx::Object& args);
ToolResult listExpenses(State& st, const jsonx::Object& args);
ToolResult editExpense(State& st, const jsonx::Object& args);
ToolResult deleteExpense(State& st, const jsonx::Object& args);
ToolResult listCategories(State& st, const jsonx::Object& args);
ToolResult stageImport(State& st, const jsonx::Object& args, const std::string& chatId);
ToolResult getImport(State& st, const jsonx::Object& args);

}  // namespace budgora::sandbox::tools
