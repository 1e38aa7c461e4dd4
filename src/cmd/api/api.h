// Direct calls for agents and scripts: `api` (any route, raw JSON in and out).
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::cmd {

std::unique_ptr<Command> newAPICmd();

// Everything left on the stream (standard input, no size limit).
Result<std::string> readAll(std::istream* in);
// A text value as its characters; any other value as indented JSON without a
// final line break.
std::string marshalIndent(const jsonx::Value& v);
// Writes `bytes` plus a line feed (unless empty or already ending in one) to
// `path`, created or replaced with rw-r--r--; the number of bytes written. A
// failure is the record "cannot write <path>: <why>" with exit code 1.
Result<size_t> writeOut(const std::string& path, std::string_view bytes);

}  // namespace budgora::cmd
