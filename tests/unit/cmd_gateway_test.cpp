// A gateway's 502 or 504 stands where the service's answer should be: a change
// sent through it may or may not have been made, so the advice is to check
// before repeating it, in every kind of command that sends one. Reads, and
// the service's own 5xx, keep their usual advice.
#include <gtest/gtest.h>

#include <fstream>

#include "auth/oauth.h"
#include "inprocess.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

Err gateway(int status) {
  auth::HTTPError h;
  h.Status = status;
  h.Detail = "upstream trouble";
  return auth::asErr(std::move(h));
}

const std::string kMaybe(output::kHintMaybeSaved);

}  // namespace

TEST(Gateway, AChangeAnsweredByAGatewayMayHaveBeenSaved) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string hint;
  } cases[] = {
      {{"expenses", "add", "12", "Coffee"}, 502, kMaybe},
      {{"expenses", "add", "12", "Coffee"}, 504, kMaybe},
      {{"expenses", "edit", "e1", "--amount", "3"}, 504, kMaybe},
      {{"api", "PATCH", "me", "{}"}, 502, kMaybe},
      {{"call", "record_expense", "{}"}, 504, kMaybe},
      // The service itself said it failed: nothing was made.
      {{"expenses", "add", "12", "Coffee"}, 503, "retry later"},
      {{"expenses", "add", "12", "Coffee"}, 500, "retry later"},
      // A read is safe to repeat.
      {{"expenses", "get", "e1"}, 502, "retry later"},
      {{"api", "GET", "me"}, 504, "retry later"},
  };
  for (const auto& k : cases) {
    InProcess p;
    p.failure = gateway(k.status);
    std::vector<std::string> args = k.args;
    args.push_back("--json");
    EXPECT_EQ(p.run(args), 5) << args[0] << " " << args[1] << " " << k.status << p.err;
    auto doc = jsonx::Decode(p.out);
    ASSERT_TRUE(doc) << p.out;
    EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), k.hint)
        << args[0] << " " << args[1] << " " << k.status;
    EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "upstream trouble");
  }
}

TEST(Gateway, BatchOperationsCarryTheSameAdvice) {
  struct Case {
    std::string op;
    int status;
    std::string hint;
  } cases[] = {
      {R"({"tool": "record_expense", "args": {}})", 502, kMaybe},
      {R"({"api": "POST expenses", "body": {}})", 504, kMaybe},
      {R"({"api": "DELETE expenses/e1"})", 502, kMaybe},
      {R"({"api": "GET expenses"})", 502, "retry later"},
      {R"({"api": "POST expenses", "body": {}})", 503, "retry later"},
  };
  for (const auto& k : cases) {
    InProcess p;
    p.failure = gateway(k.status);
    const std::string file = ::testing::TempDir() + "gateway-batch.jsonl";
    std::ofstream(file) << k.op << "\n";
    EXPECT_EQ(p.run({"batch", file}), 5) << k.op << p.err;
    auto doc = jsonx::Decode(p.out);
    ASSERT_TRUE(doc) << p.out;
    EXPECT_EQ(jsonx::Str(*doc, "results", 0, "error", "hint"), k.hint) << k.op << " " << k.status;
  }
}
