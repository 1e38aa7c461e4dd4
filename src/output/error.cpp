// The error record and its JSON document.
#include "output/output.h"

namespace budgora::output {

std::string codeName(int code) {
  switch (code) {
    case 2:
      return "usage";
    case 3:
      return "login_required";
    case 4:
      return "rate_limited";
    case 5:
      return "unavailable";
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
  // These three appear only when set: Status 429 with RetryAfter 0 gives "status" but no
  // "retry_after", while "hint" is written even when empty.
  if (Status != 0) err.set("status", Status);
  if (!ServerCode.empty()) err.set("server_code", ServerCode);
  if (RetryAfter > 0) err.set("retry_after", RetryAfter);
  jsonx::Object doc;
  doc.set("ok", false);
  doc.set("error", std::move(err));
  return doc;
}

Err asErr(Error e) {
  // The text is copied out first: the next call moves e, and argument order is unspecified, so
  // reading e.Msg there could find it emptied.
  std::string msg = e.Msg;
  return Err::with(std::move(msg), std::move(e));
}

const Error* recordOf(const Err& e) { return e.as<Error>(); }

}  // namespace budgora::output
