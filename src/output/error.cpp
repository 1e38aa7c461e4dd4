// The error record and its JSON document.
#include "output/output.h"

namespace budgora::output {

// Status, ServerCode, RetryAfter and Silent keep their defaults; a caller that knows them sets
// them on the record before it goes to asErr.
Error record(Exit code, std::string msg, std::string hint) {
  Error e;
  e.Code = static_cast<int>(code);
  e.Msg = std::move(msg);
  e.Hint = std::move(hint);
  return e;
}

Err failure(Exit code, std::string msg, std::string hint) {
  return asErr(record(code, std::move(msg), std::move(hint)));
}

std::string codeName(int code) {
  switch (code) {
    case static_cast<int>(Exit::Usage):
      return "usage";
    case static_cast<int>(Exit::Login):
      return "login_required";
    case static_cast<int>(Exit::RateLimited):
      return "rate_limited";
    case static_cast<int>(Exit::Unavailable):
      return "unavailable";
    // Exit::Failed lands here, and so does a number outside the enum.
    default:
      return "failed";
  }
}

jsonx::Value Error::Doc() const {
  jsonx::Object err;
  err.set("code", codeName(Code));
  err.set("message", Msg);
  err.set("hint", Hint);
  err.set("exit_code", Code);
  // Zero or empty means not known, so these members are left out rather than written as empty
  // values.
  if (Status != 0) err.set("status", Status);
  if (!ServerCode.empty()) err.set("server_code", ServerCode);
  if (RetryAfter > 0) err.set("retry_after", RetryAfter);
  jsonx::Object doc;
  doc.set("ok", false);
  doc.set("error", std::move(err));
  return doc;
}

Err asErr(Error e) {
  // The text is copied before `e` is moved away, so the Err and the record inside it both hold the
  // message.
  std::string msg = e.Msg;
  return Err::with(std::move(msg), std::move(e));
}

const Error* recordOf(const Err& e) { return e.as<Error>(); }

}  // namespace budgora::output
