/*
 * Turns an error chain into the single record that sets exit code, message and hint. An `Err` goes
 * through an ordered list of tests in which the first match wins; a failed answer of the service
 * is handed on to the status rules. A last step may then replace the hint. The `Result` form lets
 * success through and wraps the record as an error again, which is how `run` ends a command.
 */
#include "app/classify.h"

#include <fmt/format.h>

#include <string>

#include "auth/session.h"
#include "core/context.h"
#include "httpclient/httpclient.h"
#include "store/store.h"

namespace budgora::cmd {

namespace {

output::Error record(int code, std::string msg, std::string_view hint = {}) {
  output::Error r;
  r.Code = code;
  r.Msg = std::move(msg);
  r.Hint = std::string(hint);
  return r;
}

// The inner check matters: text of nothing but white space has no first position, and `substr`
// would throw on it.
std::string trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

// Reached only for statuses below 500 and for 507, after login failures and 429 have been taken
// out.
std::string_view hintForStatus(int status) {
  switch (status) {
    case 400:
      return "fix the request (see the message)";
    case 403:
      return "this is not allowed for this login";
    case 404:
      return "check the id";
    case 409:
      return "read the message: reload the data and try again";
    case 413:
      return "use a smaller file";
    case 415:
      return "use a supported file type";
    case 507:
      return "storage is full; delete files or contact support";
    default:
      return "read the message";
  }
}

}  // namespace

output::Error classifyHTTP(const auth::HTTPError& h) {
  std::string msg = trim(h.Detail);
  if (msg.empty()) msg = fmt::format("the server answered HTTP {}", h.Status);
  output::Error r;
  r.Status = h.Status;
  r.ServerCode = h.Code;
  r.RetryAfter = h.RetryAfter;
  // Tested ahead of the status ranges, which would otherwise give a refused login below 500 exit
  // code 1.
  if (h.AuthRequired()) {
    r.Code = 3;
    r.Msg = "Budgora refused the login; run `budgora login`";
    r.Hint = std::string(kHintLogin);
  } else if (h.Status == 429) {
    r.Code = 4;
    if (h.RetryAfter > 0) {
      std::string_view m = msg;
      // One final full stop goes, so that the clause joins on: "Slow down." with 30 gives "rate
      // limited: Slow down; retry after 30 seconds".
      if (m.ends_with('.')) m.remove_suffix(1);
      r.Msg = fmt::format("rate limited: {}; retry after {} seconds", m, h.RetryAfter);
      r.Hint = fmt::format("wait {} seconds, then retry", h.RetryAfter);
    } else {
      r.Msg = "rate limited: " + msg;
      r.Hint = "wait a little, then retry";
    }
  } else if (h.Status < 500 || h.Status == 507) {
    // 507 belongs here despite being a 5xx, as its hint asks the person to act; a 503 falls to the
    // last branch, code 5.
    r.Code = 1;
    r.Msg = std::move(msg);
    r.Hint = std::string(hintForStatus(h.Status));
  } else {
    r.Code = 5;
    r.Msg = std::move(msg);
    r.Hint = std::string(kHintLater);
  }
  return r;
}

namespace {

output::Error classifyLocal(const Err& e);

}  // namespace

output::Error classify(const Err& e) {
  output::Error r = classifyLocal(e);
  // The message and code stay; only the advice changes, so that nobody who
  // follows it records the same change twice.
  if (e.is(ErrMaybeSaved) && r.Code == int(output::Exit::Unavailable))
    r.Hint = std::string(output::kHintMaybeSaved);
  return r;
}

namespace {

output::Error classifyLocal(const Err& e) {
  // An error that already carries a record keeps its code and message, so classifying twice does
  // no harm.
  if (const output::Error* r = output::recordOf(e)) return *r;
  if (e.is(auth::ErrNotLoggedIn))
    return record(3, "not logged in; run `budgora login`", kHintLogin);
  if (e.is(auth::ErrDisconnected))
    return record(3, "the Budgora connection was disconnected or has expired; run `budgora login`",
                  kHintLogin);
  if (e.is(auth::ErrRefused))
    return record(3,
                  "Budgora refused the login (disconnected, or the password was changed); run "
                  "`budgora login`",
                  kHintLogin);
  if (e.is(store::ErrUnreadable))
    return record(3, e.message() + "; run `budgora login` to replace them", kHintLogin);
  if (e.is(store::ErrLocal)) return record(1, e.message(), kHintLocal);
  if (e.is(store::ErrNoKeyring))
    return record(3,
                  "no OS keyring available: budgora keeps its login in the desktop keyring "
                  "(Secret Service on Linux) and is meant for a personal machine",
                  "use a machine with a desktop keyring");
  if (const auth::HTTPError* h = e.as<auth::HTTPError>()) return classifyHTTP(*h);
  if (const auth::OAuthError* o = e.as<auth::OAuthError>()) {
    if (o->Code == "access_denied") {
      output::Error r = record(3, "sign-in was cancelled in the browser",
                               "run `budgora login` again and choose Allow");
      r.ServerCode = o->Code;
      return r;
    }
    std::string what = o->Description.empty() ? o->Code : o->Code + ": " + o->Description;
    output::Error r = record(3, "sign-in failed: " + what, kHintLogin);
    r.ServerCode = o->Code;
    // Without a positive status the record keeps its default.
    if (o->Status > 0) r.Status = o->Status;
    return r;
  }
  if (e.is(ErrCanceled)) return record(5, "interrupted");
  // `timeoutHintFor` in app.cpp compares the hint with this exact constant to reword it for
  // commands without --timeout.
  if (e.is(ErrDeadlineExceeded)) return record(5, "timed out", kHintTimeout);
  if (e.is(httpclient::ErrNetwork))
    return record(5, "network error: " + e.message(), "check the connection and retry later");
  // Whatever matched no rule ends here, such as the text of an exception caught by `run`.
  return record(5, e.message(), kHintLater);
}

}  // namespace

// The new error is built from the record alone, so sentinels like ErrMaybeSaved must be tested on
// the original, as `run` does.
Result<> classify(const Result<>& r) {
  if (r) return {};
  return fail(output::asErr(classify(r.error())));
}

}  // namespace budgora::cmd
