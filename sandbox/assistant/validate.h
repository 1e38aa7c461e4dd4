// Checking a tool call's arguments against the tool's input schema, as
// strictly as the service does: every listed member present, nothing else.
#pragma once

#include <string>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::sandbox {

// Nothing when `args` fits `schema`; otherwise the first problem, naming the
// member by its path ("args.expenses[2].amount: ..."). Understands type,
// enum, $ref to "#/$defs/...", anyOf, properties, required,
// additionalProperties false, items, maxItems, minimum, maximum and pattern.
Result<> validateArgs(const jsonx::Value& schema, const jsonx::Value& args);

}  // namespace budgora::sandbox
