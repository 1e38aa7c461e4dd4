// Running checked batch operations against the service, and what their
// records add up to.
#pragma once

#include <string>
#include <vector>

#include "app/app.h"
#include "cmd/agents/batch.h"
#include "cmd/kit/screen.h"

namespace budgora::cmd::agents {

struct Plan {
  int concurrency = 8;
  std::string chat;  // passed to every tool group; blank sends null
  bool jsonl = false;
};

// A failed record's exit code: its error's non-zero "exit_code", else 1.
int exitCodeOf(const jsonx::Value& record);
struct Report {
  int failed = 0;
  int code = 0;  // the code every failure shares, or 1 when they differ
  void add(const jsonx::Value& record);
  void add(const Report& other);
};
Report report(const std::vector<jsonx::Value>& results);

// What a run leaves: each record's text in input order, as it stands in the
// document at its depth (empty with --jsonl, whose lines are out already),
// and what the records add up to.
struct Outcome {
  std::vector<std::string> records;
  Report report;
};

// Runs every operation; with `jsonl` each record is also printed on stdout as
// one line as soon as it is known.
Outcome runBatch(const Context& ctx, const app& a, const std::vector<Op>& ops, const Plan& plan);

// The line that ends a run on stderr: "N of M operations failed" (and the
// silent failure with the code they share), or at a colour terminal "M
// operations done" unless --quiet.
Result<> printOutcome(const kit::screen& s, const Report& r, size_t count);

// The document of a run without --jsonl: {"count", "failed", "ok", "results"}.
jsonText document(Outcome& run);

}  // namespace budgora::cmd::agents
