// The one error record every failed command ends in, and the one JSON writer
// every document goes through.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::output {

// The program's exit codes.
enum class Exit : int {
  OK = 0,
  Failed = 1,
  Usage = 2,
  Login = 3,
  RateLimited = 4,
  Unavailable = 5
};

struct Error {
  int Code = 1;  // an Exit
  std::string Msg;
  std::string Hint;
  int Status = 0;
  std::string ServerCode;
  int RetryAfter = 0;
  bool Silent = false;

  const std::string& error() const { return Msg; }
  // The JSON error document ({"ok": false, "error": {...}}).
  jsonx::Value Doc() const;
};

// The hint of a change whose request went out but whose answer never came
// back: retrying blindly could make it twice.
inline constexpr std::string_view kHintMaybeSaved =
    "the change may have been saved: check (for example with the list command) before retrying";

// The one way to make a record: its exit code, message and hint.
Error record(Exit code, std::string msg, std::string hint = {});
// The same record carried by an Err.
Err failure(Exit code, std::string msg, std::string hint = {});

// An Err that carries the record (its text is Msg), and the way back.
Err asErr(Error e);
const Error* recordOf(const Err& e);

// The name of an exit code in the error document ("usage", "login_required", ...).
std::string codeName(int code);

// Writes `v` as a document: two-space indent, object keys in byte order, number
// texts as they are, "<", ">" and "&" unescaped, one line break at the end.
Result<> JSON(std::ostream& w, const jsonx::Value& v);
// The same text, as a string (no trailing line break).
std::string toJSON(const jsonx::Value& v);
// The same on one line: no indent, no space after ":" (JSON Lines, defaults).
std::string toCompactJSON(const jsonx::Value& v);
// Appends `v` as it appears nested `level` deep in a document (its inner lines
// indented accordingly), for documents written a part at a time.
void appendJSON(std::string& out, const jsonx::Value& v, int level);

// `raw` re-indented with two spaces, or unchanged when it is not valid JSON.
std::string Pretty(std::string_view raw);
std::string FirstSentence(std::string_view text);
std::string OneLine(std::string_view text);

}  // namespace budgora::output
