// The assistant's tool catalogue as the sandbox publishes it on "chat/tools".
// Tool calls look their tool up here, so a tool that is listed is also the one
// that runs.
#pragma once

#include <string_view>

#include "jsonx/jsonx.h"

namespace budgora::sandbox {

// The answer of GET "chat/tools": {"tools": [...], "limits": {...}}. Each tool
// has "name", "description", "input_schema" (a JSON schema whose properties keep
// their written order), "requires" (text or null) and "available".
const jsonx::Value& toolCatalogue();

// The catalogue entry with this name, or nullptr.
const jsonx::Value* findTool(std::string_view name);

}  // namespace budgora::sandbox
