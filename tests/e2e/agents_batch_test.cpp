// `batch` as a process against the sandbox: how operations are grouped and
// bounded, the order and shape of the results, and how failures count.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "e2e/ledger_support.h"

using namespace budgora;
using apptest::errLines;
using ledgertest::sorted;
using ledgertest::usageLine;

namespace {

// Feeds lists of operations to `batch` on stdin and compares the JSON it prints with what the
// sandbox received. A test first plans the sandbox's answers or delays, then runs the program, and
// last reads the output, the request log or the peak of requests in flight. The helpers follow
// that path: toolOps() makes input, batch() runs it, doc() decodes the output and ids() reduces it
// to the order of its results. Exit codes sum up a run: 0 when all went well, 2 for input refused
// before sending, the shared code when failures agree, and 1 when they differ.
class Batch : public ledgertest::Ledger {
 protected:
  // `n` list_categories operations with ids t1..tn, as JSON Lines.
  static std::string toolOps(int n) {
    // Every line ends with a newline, so more JSON Lines can be appended directly, as several
    // tests do.
    std::string s;
    for (int i = 1; i <= n; ++i)
      s += R"({"id":"t)" + std::to_string(i) +
           R"(","tool":"list_categories","args":{}})"
           "\n";
    return s;
  }
  // The arguments are taken by value because the subcommand is put in front of them. With no file
  // named, the program reads the operations from stdin.
  e2e::Outcome batch(std::vector<std::string> args, std::string input) {
    e2e::Options o = opts();
    o.stdinBytes = std::move(input);
    args.insert(args.begin(), "batch");
    return e2e::run(args, o);
  }
  // Used where the whole output is one document; --jsonl output has to be decoded line by line
  // instead. On undecodable text the failure is recorded and an empty value returned, so the
  // caller's checks go on and fail in their turn.
  static jsonx::Value doc(const e2e::Outcome& r) {
    auto v = jsonx::DecodeExact(r.out);
    EXPECT_TRUE(v) << r.out;
    return v ? *v : jsonx::Value();
  }
  // Keeps the order of the results, since that order is what the callers compare.
  static std::vector<std::string> ids(const jsonx::Value& d) {
    std::vector<std::string> out;
    for (const auto& rec : jsonx::List(d, "results")) out.push_back(jsonx::Str(rec, "id"));
    return out;
  }
};

}  // namespace

// 120 calls make three requests of 50, 50 and 20.
TEST_F(Batch, ToolCallsGoFiftyToARequestInInputOrder) {
  auto r = batch({}, toolOps(120));
  ASSERT_EQ(r.code, 0) << r.err;
  auto groups = sb_->requests("POST", "/api/v1/chat/tools/batch");
  ASSERT_EQ(groups.size(), 3u);
  // A multiset, because the groups may be in flight together and reach the sandbox in any order;
  // only their sizes are fixed.
  std::multiset<size_t> sizes;
  for (const auto& g : groups) {
    auto body = jsonx::DecodeExact(g.body);
    ASSERT_TRUE(body) << g.body;
    sizes.insert(jsonx::List(*body, "calls").size());
    // Without --chat the member is still sent, as null.
    EXPECT_TRUE(jsonx::IsNull(*body, "chat_id")) << g.body;
  }
  EXPECT_EQ(sizes, (std::multiset<size_t>{20, 50, 50}));

  jsonx::Value d = doc(r);
  // jsonx::Str gives a JSON number as its text, which is why the counts are compared with strings.
  EXPECT_EQ(jsonx::Str(d, "count"), "120");
  EXPECT_EQ(jsonx::Str(d, "failed"), "0");
  EXPECT_TRUE(jsonx::Bool(d, "ok"));
  // The order is checked across groups: t51 must follow t50 even if the second group was answered
  // first.
  std::vector<std::string> want;
  for (int i = 1; i <= 120; ++i) want.push_back("t" + std::to_string(i));
  EXPECT_EQ(ids(d), want);
  const jsonx::Value& first = jsonx::List(d, "results")[0];
  EXPECT_EQ(jsonx::Str(first, "kind"), "tool");
  EXPECT_EQ(jsonx::Str(first, "tool"), "list_categories");
  EXPECT_EQ(jsonx::List(first, "result", "items").size(), 12u);
}

TEST_F(Batch, NeverMoreRequestsInFlightThanTheConcurrency) {
  // Every API call waits a little at the sandbox, so that calls overlap
  // whenever the client lets them.
  answer("GET", "/api/v1/me", 0, "", {}, std::chrono::milliseconds(40));
  std::string ops;
  for (int i = 0; i < 24; ++i)
    ops += R"({"api":"GET /me"})"
           "\n";
  // At limit 1 the 24 calls of 40 ms take at least 960 ms, at limit 3 at least 320 ms. The peak
  // may not pass the limit, but reaching 3 is not demanded, since how far calls overlap depends on
  // timing; the lower bound of 1 shows that requests were counted at all.
  for (int limit : {1, 3}) {
    // The peak is kept across runs, so without a reset an earlier run could decide this one's
    // result.
    sb_->resetInFlightPeak();
    auto r = batch({"--concurrency", std::to_string(limit)}, ops);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_LE(sb_->inFlightPeak(), limit);
    EXPECT_GE(sb_->inFlightPeak(), 1);
  }
  // Tool groups count against the same bound: with one slot they go one after another.
  sb_->resetInFlightPeak();
  answer("POST", "/api/v1/chat/tools/batch", 0, "", {}, std::chrono::milliseconds(40));
  // 120 tool calls become three requests and the API calls add 24, so 27 requests have to pass
  // through a single slot.
  auto r = batch({"--concurrency", "1"}, toolOps(120) + ops);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(sb_->inFlightPeak(), 1);
}

// Eight slots hold all seven operations at once, so the quick ones can finish during the 600 ms of
// the first. It must still be listed first.
TEST_F(Batch, ResultsKeepInputOrderWhenLaterOnesFinishFirst) {
  // The first operation is much slower than the rest.
  answer("GET", "/api/v1/expenses", 0, "", {}, std::chrono::milliseconds(600));
  std::string ops = R"({"id":"slow","api":"GET expenses"})"
                    "\n";
  for (int i = 0; i < 6; ++i)
    ops += R"({"id":"q)" + std::to_string(i) +
           R"(","api":"GET /me"})"
           "\n";
  auto r = batch({"--concurrency", "8"}, ops);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ids(doc(r)), (std::vector<std::string>{"slow", "q0", "q1", "q2", "q3", "q4", "q5"}));
}

TEST_F(Batch, JSONLinesAreEachOneWholeObject) {
  // Many small results finishing together must never share or split a line.
  std::string ops = toolOps(120);
  // These operations have no id and get their position as one, here "121" to "180", which cannot
  // clash with t1 to t120.
  for (int i = 0; i < 60; ++i)
    ops += R"({"api":"GET /me"})"
           "\n";
  auto r = batch({"--jsonl", "--concurrency", "32"}, ops);
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream in(r.out);
  std::string line;
  // A set, because this test asks nothing about order: 120 + 60 = 180 distinct ids show that no
  // record was lost.
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    auto v = jsonx::DecodeExact(line);
    ASSERT_TRUE(v && v->isObject()) << line;
    seen.insert(jsonx::Str(*v, "id"));
  }
  EXPECT_EQ(seen.size(), 180u);
  // Checked apart, since getline also accepts a last line without its newline.
  EXPECT_TRUE(r.out.ends_with("\n"));
}

// One operation succeeds and three fail in different ways: a tool refuses its arguments, the
// service limits the rate (code 4) and a record does not exist (code 1). As the codes differ, the
// process ends with 1.
TEST_F(Batch, MixedSuccessAndFailureAreCountedWithTheSharedCode) {
  answer("GET", "/api/v1/me", 429, R"({"error":{"code":"RATE_LIMITED","message":"slow down"}})",
         {{"Retry-After", "3"}});
  std::string ops = R"([
    {"id": "ok", "tool": "list_categories"},
    {"id": "bad-args", "tool": "add_expense", "args": {"amount": "1"}},
    {"id": "limited", "api": "GET /me"},
    {"id": "text", "api": "DELETE expenses/nosuch"}
  ])";
  auto r = batch({}, ops);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(errLines(r.err), "budgora: 3 of 4 operations failed\n");
  jsonx::Value d = doc(r);
  EXPECT_FALSE(jsonx::Bool(d, "ok"));
  EXPECT_EQ(jsonx::Str(d, "count"), "4");
  EXPECT_EQ(jsonx::Str(d, "failed"), "3");
  const auto& res = jsonx::List(d, "results");
  ASSERT_EQ(res.size(), 4u);
  EXPECT_TRUE(jsonx::Bool(res[0], "ok"));
  EXPECT_EQ(jsonx::Str(res[1], "error", "code"), "VALIDATION");
  EXPECT_EQ(jsonx::Str(res[2], "kind"), "api");
  EXPECT_EQ(jsonx::Str(res[2], "error", "exit_code"), "4");
  // A failed record keeps its "result" member, as null, so readers can rely on its being there.
  EXPECT_TRUE(jsonx::IsNull(res[2], "result"));
  EXPECT_EQ(jsonx::Str(res[3], "error", "exit_code"), "1");

  // Failures that share one code end with it.
  auto limited = batch({}, R"({"api":"GET /me"})"
                           "\n"
                           R"({"api":"GET me"})"
                           "\n");
  // "GET /me" and "GET me" reach the same path and both are rate limited, so the common code 4
  // becomes the exit code.
  EXPECT_EQ(limited.code, 4) << limited.err;
}

// The records are written as their requests finish and put together at the
// end: the document must still be the one writer's text for it, to the byte.
TEST_F(Batch, TheDocumentIsTheWritersOwnText) {
  answer("GET", "/api/v1/text", 200, "plain \"words\"\n", {{"Content-Type", "text/plain"}});
  // The inputs go from no records through one to a long mix of tool results, failures and a text
  // with quotes and a newline, where commas, indentation and escapes could go wrong. The last line
  // has no newline at its end, which must be accepted too.
  const std::vector<std::string> inputs = {
      "[]",
      R"([{"id":"one","api":"GET /me"}])",
      toolOps(60) + R"({"id":"gone","api":"GET nosuch"})"
                    "\n"
                    R"({"id":"text","api":"GET text"})"
                    "\n"
                    R"({"id":"bad","tool":"add_expense","args":{"amount":"1"}})"
                    "\n"
                    R"({"id":"me","api":"GET /me"})",
  };
  for (const std::string& in : inputs) {
    auto r = batch({"--concurrency", "4"}, in);
    // Decoding the output and writing it again must give the same bytes. The exit code is left
    // out, as the third input holds operations that fail.
    EXPECT_EQ(r.out, output::toJSON(doc(r)) + "\n") << in << "\n" << r.err;
  }
}

// Results are matched to calls by id and not by position: the second entry has a result but no id,
// so it is not given to b, and the string "junk" does not serve c.
TEST_F(Batch, AServerAnswerWithoutAnIdFailsThatOperationOnly) {
  answer("POST", "/api/v1/chat/tools/batch", 200,
         R"({"results":[{"id":"a","ok":true,"result":1},{"ok":true,"result":2},"junk"]})");
  auto r =
      batch({"--jsonl"}, R"([{"id":"a","tool":"x"},{"id":"b","tool":"x"},{"id":"c","tool":"x"}])");
  // Both failures are the service's fault, classified alike: their shared code.
  EXPECT_EQ(r.code, 5);
  std::istringstream in(r.out);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(in, line)) {
    auto v = jsonx::DecodeExact(line);
    ASSERT_TRUE(v) << line;
    // Each line is reduced to id, ok and message; a record without an error gives an empty
    // message, hence "a:true:".
    got.push_back(jsonx::Str(*v, "id") + ":" + jsonx::Str(*v, "ok") + ":" +
                  jsonx::Str(*v, "error", "message"));
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "a:true:", "b:false:the server returned no result for this call",
                     "c:false:the server returned no result for this call"}));
}

// An empty answer becomes {"ok": true} and plain text becomes a JSON string, so each record has a
// usable result.
TEST_F(Batch, APIResultsEmptyTextAndBodiesByteForByte) {
  answer("GET", "/api/v1/empty", 200, "");
  answer("GET", "/api/v1/text", 200, "plain words", {{"Content-Type", "text/plain"}});
  auto r = batch({}, R"([{"api":"GET empty"},{"api":"GET text"},
    {"api":"  post   expenses ","body":{"description":"Tea","amount":"0.10","occurredOn":"2026-11-03"}}])");
  ASSERT_EQ(r.code, 0) << r.err;
  const jsonx::Value d = doc(r);
  const auto& res = jsonx::List(d, "results");
  ASSERT_EQ(res.size(), 3u);
  EXPECT_EQ(sorted(jsonx::Get(res[0], "result")), "{\n  \"ok\": true\n}");
  EXPECT_EQ(jsonx::Str(res[1], "result"), "plain words");
  // The method is put in upper case and the spare blanks are dropped, while the body below keeps
  // the member order it was given.
  EXPECT_EQ(jsonx::Str(res[2], "api"), "POST expenses");
  EXPECT_EQ(jsonx::Str(res[2], "status"), "201");
  EXPECT_EQ(sb_->requests("POST", "/api/v1/expenses").at(0).body,
            R"({"description":"Tea","amount":"0.10","occurredOn":"2026-11-03"})");
}

TEST_F(Batch, BadInputIsAUsageErrorBeforeAnyRequest) {
  // One operation more than the limit of 1000, each valid in itself, so that only the number can
  // be refused.
  std::string thousandOne;
  for (int i = 0; i < 1001; ++i)
    thousandOne += R"({"api":"GET me"})"
                   "\n";
  struct Case {
    std::vector<std::string> args;
    std::string input, msg;
  } cases[] = {
      {{"--concurrency", "33"}, "[]", "--concurrency must be 1-32"},
      {{"--concurrency", "0"}, "[]", "--concurrency must be 1-32"},
      {{}, " \n\t", "the batch is empty"},
      {{}, "[{\"api\":\"GET me\"},", "the batch is not a JSON array of operations: "},
      {{}, "[1]", "the batch is not a JSON array of operations: "},
      {{}, "{\"api\":\"GET me\"}\n\n{oops\n", "batch line 3 is not a JSON object: "},
      {{}, "[null]", "operation 1 is null"},
      {{}, R"([{"id":"2","api":"GET me"},{"api":"GET me"}])", "operation id \"2\" is used twice"},
      {{}, R"([{"tool":"x","api":"GET me"}])", "operation 1 has both tool and api"},
      {{}, R"([{"id":"z"}])", "operation z needs \"tool\" or \"api\""},
      {{}, R"([{"tool":"x","args":[1]}])", "operation 1: args must be a JSON object"},
      {{},
       R"([{"api":"FETCH me"}])",
       "operation 1: api must be \"METHOD /path\" (GET, POST, PUT, PATCH or DELETE)"},
      {{},
       R"([{"api":"GET"}])",
       "operation 1: api must be \"METHOD /path\" (GET, POST, PUT, PATCH or DELETE)"},
      {{}, thousandOne, "at most 1000 operations per batch"},
      {{"/nonexistent/ops.json"}, "", "cannot read the batch: open /nonexistent/ops.json: "},
  };
  for (const auto& k : cases) {
    auto r = batch(k.args, k.input);
    EXPECT_EQ(r.code, 2) << k.msg;
    // Only the start is compared, as some messages go on with the detail of the parser or the
    // system after the colon.
    EXPECT_TRUE(errLines(r.err).starts_with("budgora: " + k.msg)) << errLines(r.err);
    EXPECT_EQ(r.out, "");
  }
  // The log is not cleared between cases, so this one check covers them all.
  EXPECT_TRUE(sb_->requests().empty());
}

// The text alone is 16,777,226 characters, ten more than 16 MiB. The first line is valid and still
// must not be sent: the input is read and checked as a whole before anything runs.
TEST_F(Batch, ALineOverSixteenMebibytesIsRefused) {
  std::string big = R"({"api":"GET me"})"
                    "\n"
                    R"({"api":"POST expenses","body":")" +
                    std::string((16u << 20) + 10, 'x') + "\"}\n";
  auto r = batch({}, big);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora batch", "cannot read the batch: line 2 is longer than 16 MiB"));
  EXPECT_TRUE(sb_->requests().empty());
}

TEST_F(Batch, AnEmptyArrayRunsNothing) {
  // "-" names stdin explicitly. The output is compared to the byte, so an empty batch keeps the
  // full shape, with an empty list and "ok" true.
  auto r = batch({"-"}, "[]");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"count\": 0,\n  \"failed\": 0,\n  \"ok\": true,\n  \"results\": []\n}\n");
  EXPECT_TRUE(sb_->requests().empty());
}

// The chat id goes along with the group. start_statement_import needs it: the same tool fails with
// NEEDS_CHAT when it is called without a chat.
TEST_F(Batch, ToolWritesAreChangeBatchesOfTheAssistant) {
  auto r = batch({"--chat", "chat-1"}, R"([
    {"id":"add","tool":"add_expense","args":{"amount":"4.20","description":"Tea","category_id":null,"occurred_on":"2026-11-03","currency":null}},
    {"id":"stage","tool":"start_statement_import","args":{"account_id":null,"lines":[{"occurred_on":"2026-11-01","description":"Bakery","amount":"3.10","kind":"expense"}]}}
  ])");
  ASSERT_EQ(r.code, 0) << r.err;
  auto group = sb_->requests("POST", "/api/v1/chat/tools/batch");
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(jsonx::Str(*jsonx::DecodeExact(group[0].body), "chat_id"), "chat-1");
  jsonx::Value l = sb_->ledger();
  // Two calls in one request leave a single change batch, with "ai" as its actor.
  ASSERT_EQ(jsonx::List(l, "batches").size(), 1u);
  EXPECT_EQ(jsonx::Str(jsonx::List(l, "batches")[0], "actor"), "ai");
  EXPECT_EQ(jsonx::Str(jsonx::List(l, "expenses")[0], "amount"), "4.20");
  const jsonx::Value d = doc(r);
  const auto& res = jsonx::List(d, "results");
  EXPECT_EQ(jsonx::Str(res[1], "result", "import", "status"), "staged");
}
