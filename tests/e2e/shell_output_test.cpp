// Standard output that cannot be written, as processes meet it: a full disk
// ends the run with exit 5 and one line saying so (and, after a write, that the
// change was made); a pipe whose reader has gone ends it the same way, silent
// unless a change was made, and never by a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/ledger_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

const std::string kFull = "budgora: cannot write to standard output: No space left on device";

class StdoutFailure : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    if (HasFatalFailure()) return;
    // Enough for the JSON listing to outgrow any buffer, so that its write
    // fails while the run is still going.
    std::string items;
    for (int i = 1; i <= 400; ++i)
      items += std::string(i > 1 ? "," : "") + R"({"id": ")" + fixedId('e', i) +
               R"(", "occurredOn": ")" + today() + R"(", "description": "Coffee number )" +
               std::to_string(i) + R"(", "amount": "3.20"})";
    seed(R"({"expenses": [)" + items + "]}");
  }

  e2e::Outcome runWith(const std::vector<std::string>& args, e2e::Options o) {
    const auto base = opts();
    o.env = base.env;
    o.configDir = base.configDir;
    return e2e::run(args, o);
  }

  size_t expenses() const { return jsonx::List(sb_->ledger(), "expenses").size(); }
};

const std::vector<std::vector<std::string>> kReads = {
    {"version"},          {"version", "--json"}, {"whoami"},
    {"whoami", "--json"}, {"expenses", "list"},  {"expenses", "list", "--all", "--json"},
};

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

}  // namespace

TEST_F(StdoutFailure, AFullDiskIsAFailureWithOneLine) {
  e2e::Options full;
  full.stdoutPath = "/dev/full";
  for (const auto& args : kReads) {
    SCOPED_TRACE(joined(args));
    auto r = runWith(args, full);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(errLines(r.err), kFull + "\n");
  }
}

// The expense is recorded before its line is printed: the failure says the
// change was made, so that nobody adds it a second time.
TEST_F(StdoutFailure, AWriteThatWasMadeSaysSo) {
  e2e::Options full;
  full.stdoutPath = "/dev/full";
  for (const auto& extra : {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
    SCOPED_TRACE(extra.empty() ? "text" : "json");
    const size_t before = expenses();
    std::vector<std::string> args = {"expenses", "add", "4.50", "Tea"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = runWith(args, full);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(errLines(r.err), kFull + " (the change was made)\n");
    EXPECT_EQ(expenses(), before + 1);
  }
  // A refused write changed nothing and says nothing of a change.
  answer("POST", "/api/v1/expenses", 400, R"({"error": {"message": "no tea today"}})");
  auto refused = runWith({"expenses", "add", "4.50", "Tea"}, full);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(errLines(refused.err), "budgora: no tea today\n");
}

// Tools are called with POST whatever they do: only one whose answer shows a
// change (the batch that undoes it) is claimed as a change made.
TEST_F(StdoutFailure, OnlyToolCallsThatChangedSomethingClaimIt) {
  e2e::Options full;
  full.stdoutPath = "/dev/full";
  const std::string reads = R"({"tool": "list_categories", "args": {}})"
                            "\n"
                            R"({"api": "GET me"})";
  const std::string add =
      R"({"amount":"2.50","description":"Tea","category_id":null,"occurred_on":"2026-11-03","currency":null})";
  struct Case {
    std::vector<std::string> args;
    std::string stdinBytes;
    bool changed;
  } cases[] = {
      {{"call", "list_categories", "{}"}, "", false},
      {{"batch", "-"}, reads, false},
      {{"call", "add_expense", add}, "", true},
      {{"batch", "-"}, R"({"tool": "add_expense", "args": )" + add + "}", true},
      {{"batch", "-"},
       reads + "\n" +
           R"({"api": "POST expenses", "body": {"amount": "1", "description": "x", "occurredOn": "2026-11-03"}})",
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(joined(k.args) + " " + k.stdinBytes);
    e2e::Options o = full;
    o.stdinBytes = k.stdinBytes;
    auto r = runWith(k.args, o);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(errLines(r.err), kFull + (k.changed ? " (the change was made)\n" : "\n"));
  }
}

// A reader that has gone stopped on purpose: nothing on standard error after
// reads, exit 5 and never a death by SIGPIPE, whether the starter left SIGPIPE
// at its default or ignored it. A change made still says so.
TEST_F(StdoutFailure, AClosedPipeStaysSilentUnlessAChangeWasMade) {
  const std::string kClosed = "budgora: cannot write to standard output: Broken pipe";
  std::vector<std::pair<std::vector<std::string>, std::string>> all;
  for (const auto& args : kReads) all.push_back({args, ""});
  all.push_back({{"expenses", "add", "1", "Water"}, kClosed + " (the change was made)\n"});
  for (bool ignored : {false, true}) {
    e2e::Options closed;
    closed.stdoutClosedPipe = true;
    closed.ignoreSIGPIPE = ignored;
    for (const auto& [args, err] : all) {
      SCOPED_TRACE(joined(args) + (ignored ? " (SIGPIPE ignored)" : ""));
      auto r = runWith(args, closed);
      EXPECT_EQ(errLines(r.err), err);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.code, 5);
    }
  }
}

// What can be written still is, whole, and ends with exit 0.
TEST_F(StdoutFailure, OutputThatFitsIsUntouched) {
  auto r = run({"expenses", "list", "--all", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out.substr(0, 200);
  EXPECT_EQ(jsonx::List(*doc, "items").size(), 400u);
}
