// `budgora mcp`: the command, its flags and help, and the loop that reads
// stdin until it closes or a signal ends the server.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <fmt/format.h>

#include "app/classify.h"
#include "cli/usage.h"
#include "cmd/kit/kit.h"
#include "cmd/mcp/server.h"
#include "core/text.h"

namespace budgora::cmd {

namespace {

// Builds the `mcp` command and runs its server loop. The command's flags land in a struct that the
// run callback reads; running it checks the ranges, turns the flags into server options, takes
// over two signals and feeds stdin, cut into lines, to the server. The writer and the server are
// handed one stop condition, made of the SIGTERM flag and the context, and the read loop asks the
// server whether it is stopping. Once reading ends, calls are cancelled only on a stop, but the
// server is drained either way.
constexpr const char* kMCPLong =
    "Serve the Budgora assistant's tools to an AI agent over the Model Context Protocol: JSON-RPC\n"
    "2.0 on stdin and stdout, one message a line (stdout carries nothing else; warnings go to\n"
    "stderr). It speaks the stateless revision 2026-07-28 and the handshake revisions 2025-11-25\n"
    "and 2025-06-18, uses this program's login (run `budgora login` first), and ends when stdin\n"
    "closes.\n"
    "Every write is one change batch (actor \"ai\"): the tool's result carries its batchId, and "
    "the\n"
    "served undo tool (or `budgora undo`) reverses it; the served history tool lists the batches.\n"
    "--read-only serves only the tools known not to change data; --tools serves only the ones\n"
    "named. A tool left out is refused when called.\n"
    "\n"
    "An agent's client configuration (the usual \"mcpServers\" file):\n"
    "  {\"mcpServers\": {\"budgora\": {\"command\": \"budgora\", \"args\": [\"mcp\", "
    "\"--read-only\"]}}}";

constexpr const char* kMCPExample =
    "  budgora mcp\n"
    "  budgora mcp --read-only\n"
    "  budgora mcp --tools list_expenses,add_expense,undo --concurrency 4";

constexpr kit::boundedInt kConcurrency{"concurrency", 1, 32};
constexpr kit::boundedInt kPageSize{"page-size", 1, 1000};

struct MCPFlags {
  std::string tools;
  bool readOnly = false;
  int concurrency = 8;
  int pageSize = 50;
};

// A signal handler may do little more than set a flag, and volatile sig_atomic_t is the type the
// standard lets it write. Nothing acts on the signal until the stop condition is next asked.
volatile std::sig_atomic_t gTerminated = 0;
extern "C" void onTerminate(int) { gTerminated = 1; }

// SIGTERM ends the server as the clients send it; a closed stdout is an
// error of the write (EPIPE), not a signal that kills.
class Signals {
 public:
  Signals() {
    // Cleared before the handler goes in: a signal left over from an earlier run must not end this
    // one, and one that arrives after the sigaction below must not be wiped out.
    gTerminated = 0;
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &term_);
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &pipe_);
  }
  ~Signals() {
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGPIPE, &pipe_, nullptr);
  }
  // A copy would put the saved handlers back a second time, at the end of its own life.
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

 private:
  struct sigaction term_ {};
  struct sigaction pipe_ {};
};

// Splits at commas, trims each part and drops the empty ones, so "a, ,b" gives a and b. The end of
// the list counts as a last comma, which moves start to size + 1 and ends the loop.
std::vector<std::string> names(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string name(trimASCII(list.substr(start, comma - start)));
    if (!name.empty()) out.push_back(std::move(name));
    start = comma + 1;
  }
  return out;
}

// Reads stdin until its end or a stop; false when stopped.
bool readAll(mcp::Server& s, const std::function<bool()>& stop) {
  mcp::LineReader reader;
  auto take = [&](mcp::LineReader::Line l) { s.handle(std::move(l)); };
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    if (stop()) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // The wait is cut to 100 ms so that a stop is noticed on a silent stdin too; a timeout or an
    // interrupted poll goes back to the check at the top.
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is the end of input; a read error other than the two retried above ends the loop the
    // same way.
    if (n <= 0) break;
    // A chunk may hold several messages or part of one: take runs once for each line completed,
    // and the reader keeps the rest for the next chunk.
    reader.feed(std::string_view(chunk.data(), size_t(n)), take);
  }
  if (auto last = reader.finish()) take(std::move(*last));
  // Asked again because a stop may have come while the last lines were handled.
  return !stop();
}

Result<> serve(const Context& ctx, Command& c, const MCPFlags& f) {
  TRY(kConcurrency.check(c, f.concurrency));
  TRY(kPageSize.check(c, f.pageSize));
  mcp::Options o;
  o.policy.only = names(f.tools);
  // A value such as "," names no tool, and an empty list means every tool to the policy, so it is
  // refused here instead of widening what is served.
  if (!f.tools.empty() && o.policy.only.empty())
    return fail(usagef(c, "--tools needs at least one tool name"));
  o.policy.readOnly = f.readOnly;
  o.concurrency = f.concurrency;
  o.pageSize = size_t(f.pageSize);
  o.callTimeout = timeoutFor(c);
  o.info.version = c.globals().version;

  // Declared before the writer and the server so that it is destroyed after them: SIGPIPE stays
  // ignored for as long as they exist.
  Signals signals;
  const auto stop = [&ctx] { return gTerminated != 0 || ctx.done(); };
  mcp::Writer out(c.outFd(), &c.out(), stop);
  mcp::Server server(
      ctx, [&c] { return makeApp(c); }, c, std::move(o), out, stop);
  const bool ended = readAll(server, [&] { return server.stopping(); });
  if (!ended || stop()) server.cancelAll();
  // At the end of input the requests in flight still finish and are
  // answered; after a signal they are cancelled and the server goes at once.
  server.drain();
  // SIGTERM is a normal way to end and returns success; a context that is done without it is
  // reported as a cancellation.
  if (ctx.done() && !gTerminated) return fail(output::asErr(classify(Err::of(ErrCanceled))));
  return {};
}

}  // namespace

std::unique_ptr<Command> newMCPCmd() {
  auto c = Command::make("mcp",
                         "Serve the assistant's tools to AI agents over the Model Context "
                         "Protocol (stdio)");
  c->longHelp(kMCPLong).example(kMCPExample);
  // The run callback below keeps a reference to these flags after this function has returned, so
  // they must not be a local variable here.
  auto& f = c->own<MCPFlags>();
  c->flag(f.tools, "tools", "serve only these tools (comma-separated names)");
  c->flag(f.readOnly, "read-only", "serve only the tools that cannot change data");
  kConcurrency.bind(
      *c, f.concurrency,
      fmt::format("tool calls run at once, {}-{}", kConcurrency.least, kConcurrency.most));
  kPageSize.bind(*c, f.pageSize, "tools per tools/list page").hide();
  kit::timeoutFlag(*c, std::chrono::minutes(10), "give up on one tool call after this long");
  c->args(noArgs());
  c->run([&f](const Context& ctx, Command& cmd, std::vector<std::string>) -> Result<> {
    return serve(ctx, cmd, f);
  });
  return c;
}

}  // namespace budgora::cmd
