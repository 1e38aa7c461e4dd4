// `batch`: many tool calls and API calls at once, the fast path for agents.
// The output is always JSON; --json changes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/app.h"
#include "cli/usage.h"
#include "cmd/agents/agents.h"
#include "cmd/agents/batch_run.h"
#include "cmd/api/api.h"
#include "cmd/kit/kit.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

using agents::Plan;

// One range serves both the flag's help, which reads "requests in flight at once, 1-32", and the
// check in batchBody, so the two cannot drift apart.
constexpr kit::boundedInt kConcurrency{"concurrency", 1, 32};

struct BatchFlags {
  Plan plan;
};

// The 50 and the 8 are typed out here, so a change to kGroupSize or to Plan's default concurrency
// needs an edit of this text too.
constexpr const char* kBatchLong =
    "Run many independent operations in one command. Each operation is one of:\n"
    "  {\"id\": \"a\", \"tool\": \"<tool name>\", \"args\": {...}}   a Budgora assistant tool\n"
    "  {\"id\": \"b\", \"api\": \"METHOD /path\", \"body\": {...}}     any /api/v1 route\n"
    "The input is a JSON array or JSON Lines, from a file or stdin; id is optional (default:\n"
    "the position, from 1). Tool calls go to the server in groups of up to 50, which it runs\n"
    "in parallel; API calls run in parallel here; --concurrency (default 8) caps the requests\n"
    "in flight. Operations are independent: one that needs another's result belongs in a later\n"
    "batch. The output is always JSON: {\"ok\": all succeeded, \"results\": [{id, kind, ok,\n"
    "result, error, ...}]} in input order; --jsonl prints one result per line as each\n"
    "finishes. The exit code is 0 when every operation succeeded, otherwise the exit code the\n"
    "failed ones share, else 1.";

constexpr const char* kBatchExample =
    "  budgora batch ops.json\n"
    "  printf '%s\\n' '{\"tool\":\"list_categories\",\"args\":{}}' '{\"api\":\"GET /me\"}' | "
    "budgora batch\n"
    "  budgora batch ops.jsonl --concurrency 16 --jsonl";

// No argument and "-" both read stdin, but only the bare command is refused at a terminal: an
// explicit "-" there still reads what is typed.
Result<std::string> readSource(app& a, Command& c, const std::vector<std::string>& args) {
  const bool fromStdin = args.empty() || args[0] == "-";
  if (args.empty() && isTerminalFile(a.inFd))
    return fail(usagef(c, "give a file, or pipe the operations on stdin"));
  return kit::asUsage(c, fromStdin ? readAll(a.in) : readFile(args[0]), "cannot read the batch");
}

Result<> batchBody(const Context& ctx, app& a, Command& c, const BatchFlags& f,
                   const std::vector<std::string>& args) {
  // Checked before the input is read, so a bad value does not first wait on a pipe.
  TRY(kConcurrency.check(c, f.plan.concurrency));
  std::string text = TRY(readSource(a, c, args));
  const std::vector<agents::Op> ops = TRY(kit::asUsage(c, agents::readBatch(text)));
  // The operations hold their own strings by now. clear() alone would keep the capacity, and a
  // large batch would then sit in memory twice for the whole run.
  text.clear();
  text.shrink_to_fit();

  // Operations that fail do not stop the run: each becomes a record with "ok" false, counted in
  // run.report.
  agents::Outcome run = agents::runBatch(ctx, a, ops, f.plan);
  // The results are the output, whatever happens next.
  c.globals().wroteJSON = true;
  // document() moves the record texts out of `run`, so it can be called just once; run.report
  // stays intact for the closing line.
  if (!f.plan.jsonl) TRY(a.emitText(agents::document(run)));
  // Past the deadline the run wrapper reports the time-out itself.
  if (ctx.deadlinePassed()) {
    if (auto e = ctx.err()) return fail(*e);
  }
  // The count comes from `ops` because run.records is empty with --jsonl.
  return agents::printOutcome(kit::screen(a), run.report, ops.size());
}

}  // namespace

namespace agents {

// Takes its exit code from the report: two failures with code 4 end in 4, while a 4 and a 5 end in
// 1.
Result<> printOutcome(const kit::screen& s, const Report& r, size_t count) {
  const ui::Term& errs = s.errs();
  if (r.failed > 0) {
    std::string text = fmt::format("{} of {} operations failed", r.failed, count);
    errs.Println(errs.Color ? errs.Fail(text) : "budgora: " + text);
    errs.Flush();
    output::Error e = output::record(output::Exit(r.code), text);
    // The line is already on stderr, so the error only has to carry the exit code.
    e.Silent = true;
    return fail(output::asErr(std::move(e)));
  }
  if (errs.Color && !s.quiet()) {
    errs.Println(errs.Success(fmt::format("{} operations done", count)));
    errs.Flush();
  }
  return {};
}

}  // namespace agents

std::unique_ptr<Command> newBatchCmd() {
  auto c = Command::make("batch [<file>|-]",
                         "Run many tool calls and API calls at once, in parallel (the fast path "
                         "for agents)");
  c->longHelp(kBatchLong).example(kBatchExample);
  // The flags write into `f` and the run lambda captures it by reference, so it must belong to the
  // command; a local would dangle once this function returns.
  auto& f = c->own<BatchFlags>();
  kConcurrency.bind(
      *c, f.plan.concurrency,
      fmt::format("requests in flight at once, {}-{}", kConcurrency.least, kConcurrency.most));
  c->flag(f.plan.chat, "chat", "chat id passed to every tool call (statement import)");
  c->flag(f.plan.jsonl, "jsonl", "print each result as one JSON line as soon as it finishes");
  kit::timeoutFlag(*c, std::chrono::minutes(10));
  c->args(atMost(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return batchBody(ctx, a, cmd, f, args);
  }));
  return c;
}

}  // namespace budgora::cmd
