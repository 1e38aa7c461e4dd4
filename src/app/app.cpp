#include "app/app.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "app/classify.h"
#include "cli/usage.h"
#include "core/text.h"
#include "format/format.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

Err urlError(std::string msg) { return output::failure(output::Exit::Usage, std::move(msg)); }

// A folder that cannot be made is a local failure (exit 1, with the path)
// whatever step met it; anything else gets the step's own code.
Err recordErr(output::Exit code, const Err& e) {
  if (e.is(store::ErrLocal)) return output::asErr(classify(e));
  return output::failure(code, e.message());
}

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

// ---- API URL ----

bool isLoopback(std::string_view host) {
  if (asciiLower(host) == "localhost") return true;
  std::string h(host);
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 address written in its IPv6 form is judged as the IPv4 address.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

Result<std::string> resolveAPIURL(std::string_view flagValue) {
  std::string chosen(flagValue);
  if (chosen.empty()) chosen = envOr("BUDGORA_API_URL");
  if (chosen.empty()) chosen = std::string(kDefaultAPIURL);

  std::string text(trimSpace(chosen));
  while (text.ends_with('/')) text.pop_back();
  auto invalid = [&] { return fail(urlError("invalid API URL " + quote(chosen))); };
  // A fragment starts at the first "#" of a URL; the parser does not report it.
  if (text.find('#') != std::string::npos) return invalid();
  auto u = httpclient::ParseURL(text);
  // Without the network library no URL can be read: say that, not "invalid".
  if (!u && output::recordOf(u.error())) return fail(u.error());
  if (!u || u->host.empty() || !u->query.empty()) return invalid();
  std::string scheme = asciiLower(u->scheme);
  if (scheme != "https" && scheme != "http") return invalid();
  // Only "scheme://host..." names a server ("https:host" does not).
  if (asciiLower(text).rfind(scheme + "://", 0) != 0) return invalid();

  std::string host = u->host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // The parser rewrites short IPv4 forms ("127.1", "0x7f.1") to dotted quads;
  // only a loopback address written out in full counts.
  in_addr v4{};
  const bool rewritten = inet_pton(AF_INET, host.c_str(), &v4) == 1 &&
                         asciiLower(text).find(host) == std::string::npos;
  if (scheme == "http" && (!isLoopback(host) || rewritten))
    return fail(urlError("API URL " + quote(chosen) +
                         " must use https (http is only allowed for localhost)"));

  std::string path = u->path;
  while (path.ends_with('/')) path.pop_back();
  std::string out = scheme + "://" + u->host;
  if (!u->port.empty()) out += ":" + u->port;
  return out + path;
}

// ---- The app ----

Result<app> newApp(const Command& c) {
  auto url = TRY(resolveAPIURL(c.globals().apiURL));
  auto st = store::Open(url, c.errStream());
  if (!st) return fail(recordErr(output::Exit::Usage, st.error()));
  auto lock = store::LockPath(url);
  if (!lock) return fail(recordErr(output::Exit::Unavailable, lock.error()));

  auto http = httpclient::Client::New(c.globals().version);
  auto session = std::make_shared<auth::Session>(url, http, *st, lock->string());
  if (!envOr("BUDGORA_CLI_DEBUG").empty()) {
    std::ostream* err = &c.errStream();
    session->OnRefresh = [err] {
      *err << "debug: access token refreshed (pid " << ::getpid() << ")\n";
      err->flush();
    };
  }
  app a{.apiURL = url,
        .http = http,
        .store = *st,
        .session = std::move(session),
        .stdOut = &c.out(),
        .stdErr = &c.errStream(),
        .out = ui::New(c.out(), c.outFd()),
        .errs = ui::New(c.errStream(), c.errFd()),
        .in = &std::cin,
        .inFd = STDIN_FILENO,
        .json = c.globals().json,
        .quiet = c.globals().quiet};
  return a;
}

// ---- Messages ----

void app::noteText(Style style, std::string_view msg) const {
  if (quiet) return;
  const std::string line = ui::CleanLine(msg);
  errs.Println(errs.Color ? (errs.*style)(line) : line);
  errs.Flush();
}

void app::infoText(std::string_view msg) const { noteText(&ui::Term::Note, msg); }

void app::warnText(std::string_view msg) const {
  const std::string line = ui::CleanLine(msg);
  errs.Println(errs.Color ? errs.Warn(line) : "budgora: warning: " + line);
  errs.Flush();
}

ui::Spinner app::spin(std::string_view label) const {
  if (quiet) return ui::Nowhere().Spin(label);
  return errs.Spin(label);
}

void app::moreLine(const jsonx::Value& page, std::string_view text) const {
  cmd::moreLine(out, page, text);
}

void app::printTwoCol(const std::vector<std::pair<std::string, cell>>& rows) const {
  cmd::printTwoCol(out, rows);
}

// ---- The wrapper ----

std::chrono::nanoseconds timeoutFor(const Command& c) {
  const Flag* f = c.lookupFlag("timeout");
  if (!f) return kDefaultTimeout;
  auto d = parseDuration(f->valueText());
  if (!d || d->count() <= 0) return kDefaultTimeout;
  return *d;
}

namespace {

// The time-out hint names --timeout only where the command has that flag.
Err timeoutHintFor(const Command& c, Err e) {
  const output::Error* rec = output::recordOf(e);
  if (!rec || rec->Hint != kHintTimeout || c.lookupFlag("timeout")) return e;
  output::Error mended = *rec;
  mended.Hint = std::string(kHintLater);
  return output::asErr(std::move(mended));
}

AppFactory& factorySlot() {
  static AppFactory f;
  return f;
}

}  // namespace

Result<app> makeApp(const Command& c) {
  const AppFactory& f = factorySlot();
  return f ? f(c) : newApp(c);
}

scopedAppFactory::scopedAppFactory(AppFactory f) : previous_(std::move(factorySlot())) {
  factorySlot() = std::move(f);
}

scopedAppFactory::~scopedAppFactory() { factorySlot() = std::move(previous_); }

RunFn run(runner body) {
  return [body = std::move(body)](const Context& ctx, Command& c,
                                  std::vector<std::string> args) -> Result<> {
    auto a = TRY(makeApp(c));
    const std::chrono::nanoseconds timeout = timeoutFor(c);
    // A deadline beyond what the clock can hold is no deadline at all.
    constexpr auto kFar = std::chrono::hours(24 * 365 * 100);
    Context derived = timeout < kFar ? ctx.withTimeout(timeout) : ctx.withCancel();
    Result<> r;
    try {
      r = body(derived, a, c, std::move(args));
    } catch (const std::exception& e) {
      r = fail(e.what());
    } catch (...) {
      r = fail("unexpected failure");
    }
    if (a.changedData()) c.globals().changedData = true;
    // A silent record has already reported the end itself, its one JSON
    // document included; a time-out record on top would be a second one.
    const output::Error* own = r ? nullptr : output::recordOf(r.error());
    const bool timedOut =
        !r && derived.deadlinePassed() && !ctx.cancelled() && !(own && own->Silent);
    // Release anything still waiting on the derived context.
    derived.cancel();
    if (timedOut) {
      const std::string_view hint =
          r.error().is(ErrMaybeSaved) ? output::kHintMaybeSaved : kHintTimeout;
      return fail(timeoutHintFor(
          c, output::failure(output::Exit::Unavailable,
                             "timed out after " + formatDuration(timeout), std::string(hint))));
    }
    Result<> classified = classify(r);
    if (!classified) return fail(timeoutHintFor(c, classified.error()));
    return classified;
  };
}

}  // namespace budgora::cmd
