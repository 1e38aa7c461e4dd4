// Running checked batch operations against the service, and what their
// records add up to.
#pragma once

#include <string>
#include <vector>

#include "app/app.h"
#include "cmd/agents/batch.h"

namespace budgora::cmd::agents {

struct Plan {
  int concurrency = 8;
  std::string chat;  // passed to every tool group; blank sends null
  bool jsonl = false;
};

// One record per operation, in input order; with `jsonl` each is also
// printed on stdout as one line as soon as it is known.
std::vector<jsonx::Value> runBatch(const Context& ctx, const app& a, const std::vector<Op>& ops,
                                   const Plan& plan);

// A failed record's exit code: its error's non-zero "exit_code", else 1.
int exitCodeOf(const jsonx::Value& record);
struct Report {
  int failed = 0;
  int code = 0;  // the code every failure shares, or 1 when they differ
};
Report report(const std::vector<jsonx::Value>& results);

}  // namespace budgora::cmd::agents
