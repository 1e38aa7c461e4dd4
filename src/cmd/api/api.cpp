// `api`: one raw request to any route of the service with this login, the
// answer printed as the server sent it (re-indented), or saved to a file.
#include "cmd/api/api.h"
#include "core/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "app/app.h"
#include "cli/usage.h"
#include "cmd/kit/kit.h"
#include "cmd/kit/screen.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

// Sends one request and delivers the body that comes back. apiBody checks the method and the JSON
// body before anything is sent, then either prints through api::printAnswer or saves with writeOut
// and reports through api::printSaved. marshalIndent and writeOut sit outside the local namespace
// because `call` prepares and saves its results with them too.
struct APIFlags {
  std::string out;
};

constexpr const char* kAPILong =
    "Call any route of the Budgora API with this login: the REST API under /api/v1 (camelCase,\n"
    "docs/api.md) and the assistant under /api/v1/chat (prefix the path with chat/). The path\n"
    "is relative to /api/v1. The answer is printed exactly as the server sent it (not "
    "converted\n"
    "to snake_case). Password, Sign in with Apple and account deletion are refused for CLI "
    "logins.";

constexpr const char* kAPIExample =
    "  budgora api GET 'expenses?month=2026-11&limit=5'\n"
    "  budgora api POST expenses '{\"amount\":\"12.50\",\"description\":\"Coffee\","
    "\"occurredOn\":\"2026-11-03\"}'\n"
    "  budgora api GET chat/sessions\n"
    "  echo '{\"name\":\"Ana\"}' | budgora api PATCH me -";

// The cause names the step as well, so a message reads "cannot write a.json: open a.json:
// Permission denied".
Err writeFailure(const std::string& path, const std::string& why) {
  return output::failure(output::Exit::Failed, "cannot write " + path + ": " + why);
}

// The body argument as it goes out: "-" reads stdin; it must be one JSON value.
Result<Body> bodyArg(app& a, Command& c, std::string text) {
  if (text == "-") text = TRY(kit::asUsage(c, readAll(a.in), "cannot read the body from stdin"));
  text = trimASCII(text);
  // Empty text is turned into a failure like malformed JSON, so a "-" with nothing on stdin is
  // refused instead of being sent as a request without a body.
  auto decoded = text.empty() ? Result<jsonx::Value>(fail("empty")) : jsonx::DecodeExact(text);
  // Told apart because text nested too deeply may still be well-formed JSON, and the plain message
  // would mislead.
  if (!decoded && decoded.error().is(jsonx::ErrTooDeep))
    return fail(usagef(c, "the body must be JSON: {}", jsonx::ErrTooDeep.text));
  if (!decoded) return fail(usagef(c, "the body must be JSON"));
  // Decoding serves only as a check. The text itself is sent, trimmed, so number spelling and
  // member order stay as the user wrote them.
  return Body{Raw{std::move(text)}};
}

Result<> apiBody(const Context& ctx, app& a, Command& c, const APIFlags& f,
                 std::vector<std::string> args) {
  // Upper-cased before the comparison, so get works as GET.
  const std::string method = asciiUpper(args[0]);
  if (method != "GET" && method != "PUT" && method != "POST" && method != "PATCH" &&
      method != "DELETE")
    return fail(usagef(c, "METHOD must be GET, POST, PUT, PATCH or DELETE"));
  const std::string& path = args[1];
  Body body;
  // Without a third argument the body stays as default-constructed. A body is accepted with any of
  // the five methods.
  if (args.size() > 2) body = TRY(bodyArg(a, c, std::move(args[2])));

  ui::Spinner s = a.spin(method + " " + ui::Clean(path));
  auto answer = a.send(ctx, method, path, body);
  // Stopped before the answer is unwrapped below, so a failure is not reported while the spinner
  // runs.
  s.Stop();
  std::string bytes = TRY(std::move(answer)).body;
  // Gives a blank answer a JSON form, so printing and --out both yield a document a script can
  // parse.
  if (trimASCII(bytes).empty()) bytes = "{\"ok\":true}";

  const kit::screen screen(a);
  if (!f.out.empty()) {
    const size_t n = TRY(writeOut(f.out, bytes));
    api::printSaved(screen, n, f.out);
  } else {
    api::printAnswer(screen, bytes);
  }
  return {};
}

}  // namespace

namespace api {

void printAnswer(const kit::screen& s, std::string& bytes) {
  const ui::Term& out = s.out();
  if (out.Color) {
    out.Println(out.JSON(bytes));
  } else if (out.IsTerminal()) {
    const std::string shown = output::Pretty(bytes);
    out.Write(out.Verbatim(shown.ends_with('\n') ? shown : shown + "\n"));
  } else if (jsonx::ValidExactBuffer(bytes)) {
    // Checked in place and written a piece at a time: a large answer is not
    // held twice.
    jsonx::Reindent(trimASCII(bytes), [&](std::string_view piece) { out.Write(piece); });
    out.Write("\n");
  } else {
    // Text that is not valid JSON goes out unchanged apart from a closing line feed when it lacks
    // one.
    out.Write(bytes.ends_with('\n') ? std::string(bytes) : std::string(bytes) + "\n");
  }
  // A failed write is reported where every command's output ends.
  out.Flush();
}

void printSaved(const kit::screen& s, size_t bytes, std::string_view path) {
  s.stream() << "wrote " << bytes << " bytes to " << path << "\n";
  s.flush();
}

}  // namespace api

std::string marshalIndent(const jsonx::Value& v) {
  if (const std::string* s = v.asString()) return *s;
  return output::toJSON(v);
}

Result<size_t> writeOut(const std::string& path, std::string_view bytes) {
  // A copy is made so that the added line feed goes through the same write loop and is counted: {}
  // is 2 bytes in and 3 returned.
  std::string data(bytes);
  if (!data.empty() && !data.ends_with('\n')) data += '\n';
  // O_TRUNC empties an existing file as soon as the open succeeds, so a later write error leaves
  // it empty or partial. The mode applies only to a newly created file and is narrowed by the
  // umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(writeFailure(path, "open " + path + ": " + std::strerror(errno)));
  size_t done = 0;
  // write may accept fewer bytes than offered, so the loop continues from done until everything is
  // out. An interrupted call wrote nothing and is repeated.
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      // The message is built before close, which may overwrite errno.
      std::string why = "write " + path + ": " + std::strerror(errno);
      ::close(fd);
      return fail(writeFailure(path, why));
    }
    done += size_t(w);
  }
  // Some file systems report a failed write only at close, so the file counts as written only once
  // this succeeds.
  if (::close(fd) != 0)
    return fail(writeFailure(path, "close " + path + ": " + std::strerror(errno)));
  return done;
}

std::unique_ptr<Command> newAPICmd() {
  auto c = Command::make("api <METHOD> <path> [<json-body>|-]",
                         "Call any Budgora API route directly (raw JSON in and out)");
  c->longHelp(kAPILong).example(kAPIExample);
  // The run callback keeps a reference to f, so these flags must last as long as the command.
  auto& f = c->own<APIFlags>();
  c->flag(f.out, "out", "write the answer to this file").shorthand('o');
  kit::timeoutFlag(*c, std::chrono::minutes(10));
  // apiBody reads args[0] and args[1] unchecked and relies on this lower bound of two.
  c->args(between(2, 3));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return apiBody(ctx, a, cmd, f, std::move(args));
  }));
  return c;
}

}  // namespace budgora::cmd
