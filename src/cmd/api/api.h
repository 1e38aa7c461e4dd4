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

namespace kit {
class screen;
}

std::unique_ptr<Command> newAPICmd();

namespace api {
// The answer as the server sent it: coloured at a colour terminal, indented
// at a plain one, re-indented a piece at a time into a pipe (or as it came
// when it is not JSON). `bytes` may gain spare capacity; its text stays.
void printAnswer(const kit::screen& s, std::string& bytes);
// "wrote N bytes to PATH" after --out.
void printSaved(const kit::screen& s, size_t bytes, std::string_view path);
}  // namespace api

// The most read from standard input or a file for a body, an argument
// object or a batch.
inline constexpr size_t kMaxInput = size_t(64) << 20;
// Everything left on the stream (standard input), up to `most` bytes.
Result<std::string> readAll(std::istream* in, size_t most = kMaxInput);
// The whole file, up to `most` bytes; the failure names the path and the
// cause ("read p: Is a directory").
Result<std::string> readFile(const std::string& path, size_t most = kMaxInput);
// A text value as its characters; any other value as indented JSON without a
// final line break.
std::string marshalIndent(const jsonx::Value& v);
// Writes `bytes` plus a line feed (unless empty or already ending in one) to
// `path`, created or replaced with rw-r--r--; the number of bytes written. A
// failure is the record "cannot write <path>: <why>" with exit code 1.
Result<size_t> writeOut(const std::string& path, std::string_view bytes);

}  // namespace budgora::cmd
