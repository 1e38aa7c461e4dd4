// Any bytes as a batch give operations or one message, never a crash. What it
// accepts holds what the runner relies on: at most 1000 operations, unique
// ids, each either a tool call with an object of arguments or an API call
// with a known method and a path, and an API body that is itself JSON.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "cmd/agents/batch.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "batch reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace budgora::cmd::agents;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto ops = readBatch(input);
  if (!ops) {
    if (ops.error().empty()) broken("empty message");
    return 0;
  }
  if (ops->size() > kMaxOps) broken("too many operations accepted");
  std::set<std::string> ids;
  for (const Op& op : *ops) {
    if (op.id.empty() || !ids.insert(op.id).second) broken("missing or repeated id");
    if (op.isTool()) {
      if (!op.api.empty()) broken("both tool and api");
      if (!op.args.isObject()) broken("tool arguments not an object");
      continue;
    }
    static const std::set<std::string> methods{"GET", "PUT", "POST", "PATCH", "DELETE"};
    if (!methods.contains(op.method) || op.path.empty()) broken("bad api operation");
    if (op.body && !budgora::jsonx::DecodeExact(*op.body)) broken("api body not JSON");
  }
  return 0;
}
