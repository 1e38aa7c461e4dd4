/*
 * Exercises the helpers that commands share for addressing the service and reporting back, then
 * the `api` command from its arguments to the request and the printed answer. The printing,
 * confirming and parallel tests call an app object held by Printing, which captures stdout and
 * stderr as text and is told whether to use colour or JSON. `parallel` yields one outcome per job,
 * holding a value or an error, and `reportMany` turns such a list into text lines or one JSON
 * document, with an exit code for the failures. The `api` tests use InProcess, whose routes stand
 * for the server's answers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "app/requests.h"
#include "auth/oauth.h"
#include "cli/command.h"
#include "cmd/api/api.h"
#include "output/output.h"
#include "ui/ui.h"
#include "unit/inprocess.h"
#include "unit/printing.h"

using namespace budgora;
using namespace budgora::cmd;
using namespace std::chrono_literals;

namespace {

// The order given here does not reach the output: the encoders tested below write an object's
// members sorted by name.
jsonx::Value obj(std::initializer_list<std::pair<const char*, jsonx::Value>> members) {
  jsonx::Object o;
  for (const auto& [k, v] : members) o.set(k, v);
  return o;
}

// Makes the error of a failed request without a server, so the tests can check which exit code a
// status leads to: 404 gives 1, 429 gives 4 and 503 gives 5.
Err httpErr(int status, std::string detail) {
  auth::HTTPError h;
  h.Status = status;
  h.Detail = std::move(detail);
  return auth::asErr(h);
}

// Polls until `cond` holds or 10 seconds pass.
template <class F>
bool waitFor(F cond) {
  // The steady clock is not moved by a change of the system time, so the limit holds, and a
  // condition that never comes true fails the test instead of hanging it.
  auto end = std::chrono::steady_clock::now() + 10s;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

// Arguments are read two by two as key and value; a pair with an empty value and a last key
// without a partner are dropped. Keys are sorted, so b, a comes out as a, b. A blank becomes +,
// which is why a real + has to become %2B, and é goes out as its two UTF-8 bytes, %C3%A9.
TEST(Query, PairsSortedEscapedAndSkipped) {
  EXPECT_EQ(query({"month", "2026-11", "q", "rent and bills", "limit", ""}),
            "?month=2026-11&q=rent+and+bills");
  EXPECT_EQ(query({}), "");
  EXPECT_EQ(query({"a", ""}), "");
  EXPECT_EQ(query({"lonely"}), "");
  EXPECT_EQ(query({"b", "2", "a", "1", "dangling"}), "?a=1&b=2");
  EXPECT_EQ(query({"q", "first", "q", "second"}), "?q=second");
  // An empty later value does not remove an earlier one.
  EXPECT_EQ(query({"q", "kept", "q", ""}), "?q=kept");
  EXPECT_EQ(query({"q", "a&b=c#d/é+%"}), "?q=a%26b%3Dc%23d%2F%C3%A9%2B%25");
  EXPECT_EQ(query({"odd key", "v"}), "?odd+key=v");
}

// A path that starts with /api/ stands as given; the others go under /api/v1. At most one leading
// slash is taken off, so //expenses keeps its second, and api/v1/me, which lacks the leading
// slash, gets the root put in front once more.
TEST(APIPath, UnderTheAPIRootOrAsGiven) {
  const std::string base = "http://127.0.0.1:9";
  EXPECT_EQ(apiPath(base, "expenses/abc"), base + "/api/v1/expenses/abc");
  EXPECT_EQ(apiPath(base, "/expenses"), base + "/api/v1/expenses");
  EXPECT_EQ(apiPath(base, "//expenses"), base + "/api/v1//expenses");
  EXPECT_EQ(apiPath(base, "/api/other/x"), base + "/api/other/x");
  EXPECT_EQ(apiPath(base, "api/v1/me"), base + "/api/v1/api/v1/me");
  EXPECT_EQ(apiPath(base, "chat/tools/call?x=1"), base + "/api/v1/chat/tools/call?x=1");
}

// Only the service's own spelling, batchId, is read, not the batch_id that --json prints. An empty
// id or an answer that is not an object gives no hint, rather than an undo command without an id.
TEST(UndoHint, FromTheBatchID) {
  EXPECT_EQ(undoHint(obj({{"batchId", "b-12"}})), "undo: budgora undo b-12");
  EXPECT_EQ(undoHint(obj({{"batchId", ""}})), "");
  EXPECT_EQ(undoHint(obj({{"batch_id", "b-12"}})), "");
  EXPECT_EQ(undoHint(jsonx::Value("text")), "");
}

// Having no body is different from having an empty one: bytes() then holds no value at all. Raw
// text passes through unchanged, so 12.50 keeps its last zero.
TEST(Body, NoneRawOrEncoded) {
  EXPECT_FALSE(Body().bytes());
  EXPECT_EQ(Body(Raw{"{\"a\": 12.50}"}).bytes().value(), "{\"a\": 12.50}");
  std::string encoded =
      Body(obj({{"amount", "12.50"}, {"n", jsonx::Value::number("0.10")}})).bytes().value();
  // Decoded again before comparing, so the test does not depend on spacing or member order.
  auto back = jsonx::DecodeExact(encoded);
  ASSERT_TRUE(back);
  EXPECT_EQ(jsonx::Str(*back, "amount"), "12.50");
  EXPECT_EQ(jsonx::Str(*back, "n"), "0.10");
}

TEST(MarshalIndent, TextAsIsOtherValuesAsIndentedJSON) {
  EXPECT_EQ(marshalIndent(jsonx::Value("hello")), "hello");
  EXPECT_EQ(marshalIndent(jsonx::Value::number("0.10")), "0.10");
  EXPECT_EQ(marshalIndent(jsonx::Value()), "null");
  EXPECT_EQ(marshalIndent(obj({{"b", "<a & b>"}, {"a", jsonx::Array{1, true}}})),
            "{\n  \"a\": [\n    1,\n    true\n  ],\n  \"b\": \"<a & b>\"\n}");
}

// The line feed is added only if the content does not end in one, and not to empty content:
// "hello" reports 6 bytes, "x\n" reports 2 and "" reports 0.
TEST(WriteOut, AddsOneLineFeedAndReportsTheBytes) {
  auto dir =
      std::filesystem::temp_directory_path() / ("budgora-writeout-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::string in, file;
  } cases[] = {{"hello", "hello\n"}, {"x\n", "x\n"}, {"", ""}, {"{\n}", "{\n}\n"}};
  for (const auto& k : cases) {
    std::string path = (dir / "out.json").string();
    {
      // Longer than any of the new contents, so a file that was not truncated would show a
      // leftover tail.
      std::ofstream old(path);
      old << "an older and longer content that must go";
    }
    auto n = writeOut(path, k.in);
    ASSERT_TRUE(n) << n.error().message();
    EXPECT_EQ(*n, k.file.size());
    std::ifstream f(path);
    std::string got{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(got, k.file);
  }
  ::unlink((dir / "fresh").c_str());
  // The mode of a new file depends on the umask, so it is pinned for this one call and then put
  // back, as it belongs to the whole process.
  mode_t old = ::umask(022);
  ASSERT_TRUE(writeOut((dir / "fresh").string(), "a"));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A missing parent directory is not created. The failure carries code 1, not the 2 of a wrong
  // command line.
  std::string bad = (dir / "missing" / "x.json").string();
  auto n = writeOut(bad, "a");
  ASSERT_FALSE(n);
  const output::Error* r = output::recordOf(n.error());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Code, 1);
  EXPECT_EQ(r->Msg, "cannot write " + bad + ": open " + bad + ": No such file or directory");
  std::filesystem::remove_all(dir);
}

// Plain output puts the detail on a line of its own without an indent, and an empty detail adds no
// line. In colour the detail is dimmed and indented by two.
TEST(Done, LineAndDetail) {
  {
    Printing p;
    p.a.done("Recorded $12.50 · Coffee on Nov 3", "id e1 · undo: budgora undo b1");
    p.a.done("Deleted", "");
    EXPECT_EQ(p.out.str(),
              "Recorded $12.50 · Coffee on Nov 3\nid e1 · undo: budgora undo b1\nDeleted\n");
  }
  {
    Printing p(true);
    p.a.done("Recorded", "undo: budgora undo b1");
    EXPECT_EQ(p.out.str(),
              p.a.out.Success("Recorded") + "\n  " + p.a.out.Dim("undo: budgora undo b1") + "\n");
    // rfind at position 0 tests for a prefix. It pins the actual colour code and tick, which the
    // comparison above cannot do because it is built with Success itself.
    EXPECT_EQ(p.out.str().rfind("\x1b[32m✓", 0), 0u);
  }
}

// With JSON the printer must not run, or its text would be mixed into the document; the member
// names change from batchId to batch_id on the way out. Without JSON show writes nothing of its
// own and leaves all output to the printer.
TEST(Show, EmitsSnakeCaseWithJSONOtherwiseRunsThePrinter) {
  jsonx::Value v = obj({{"batchId", "b1"}, {"occurredOn", "2026-11-03"}});
  {
    Printing p(false, true);
    bool printed = false;
    ASSERT_TRUE(p.a.show(v, [&] { printed = true; }));
    EXPECT_FALSE(printed);
    EXPECT_EQ(p.out.str(), "{\n  \"batch_id\": \"b1\",\n  \"occurred_on\": \"2026-11-03\"\n}\n");
  }
  {
    Printing p;
    bool printed = false;
    ASSERT_TRUE(p.a.show(v, [&] { printed = true; }));
    EXPECT_TRUE(printed);
    EXPECT_EQ(p.out.str(), "");
  }
}

TEST(Parallel, AtMostEightAtOnceOutcomesInIndexOrder) {
  Printing p;
  // Timeouts are counted inside the jobs and checked once `parallel` has returned, so a gate that
  // never opens ends in a failed check and not in a hang.
  std::atomic<int> inflight{0}, most{0}, finished{0}, gateTimeouts{0};
  std::mutex mu;
  std::vector<int> finishOrder;
  auto job = [&](const Context&, int i) -> Result<jsonx::Value> {
    int now = ++inflight;
    // Raises `most` to this job's count. A failed exchange reloads m, and the loop ends once
    // another thread has stored a number at least as large.
    for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
    }
    // The first eight wait until all eight run together (they cannot if fewer
    // may run at once; more would show in `most`). Job 0 then waits for every
    // other job, so it finishes last.
    if (i < 8 && !waitFor([&] { return most.load() >= 8; })) ++gateTimeouts;
    --inflight;
    // 19 is every job but this one. Each job raises `finished` only after adding itself to
    // finishOrder, so when the wait ends the other 19 are already in the list and 0 has to come
    // last.
    if (i == 0 && !waitFor([&] { return finished.load() == 19; })) ++gateTimeouts;
    {
      std::lock_guard lock(mu);
      finishOrder.push_back(i);
    }
    ++finished;
    // A single failure in the middle: its error must land in slot 5 and leave the other slots with
    // their values.
    if (i == 5) return fail(httpErr(404, "no such thing"));
    return jsonx::Value(i * 10);
  };
  auto outs = p.a.parallel(Context::background(), "Deleting", 20, job);
  EXPECT_EQ(most.load(), 8);
  EXPECT_EQ(gateTimeouts.load(), 0);
  ASSERT_EQ(outs.size(), 20u);
  ASSERT_EQ(finishOrder.size(), 20u);
  EXPECT_EQ(finishOrder.back(), 0);
  for (int i = 0; i < 20; ++i) {
    if (i == 5) {
      ASSERT_TRUE(outs[i].err.has_value());
      EXPECT_FALSE(outs[i].v.has_value());
      EXPECT_EQ(outs[i].err->message(), "no such thing");
      continue;
    }
    ASSERT_TRUE(outs[i].v.has_value()) << i;
    EXPECT_EQ(*outs[i].v, jsonx::Value(i * 10)) << i;
  }
}

// The context is cancelled before the start, yet every job is still called, so it is up to a job
// to look at the context. Job 3 throws before it looks; the exception is caught and its text
// becomes the error of that slot alone.
TEST(Parallel, EveryJobGetsTheSameContextAndThrowingJobsFail) {
  Printing p;
  Context ctx = Context::background().withCancel();
  ctx.cancel();
  auto outs =
      p.a.parallel(ctx, "Uploading", 12, [](const Context& c, int i) -> Result<jsonx::Value> {
        if (i == 3) throw std::runtime_error("boom");
        if (auto e = c.err()) return fail(*e);
        return jsonx::Value(i);
      });
  ASSERT_EQ(outs.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(outs[i].err) << i;
    EXPECT_EQ(outs[i].err->message(), i == 3 ? "boom" : "context canceled") << i;
  }
  // With a count of 0 there is no index to call the function for, so null will do.
  EXPECT_TRUE(p.a.parallel(ctx, "Nothing", 0, nullptr).empty());
}

TEST(ReportMany, TextLinesAndTheExitCode) {
  // Nothing separates the id from the hint, hence "Deleted e1undo: ..." in the expected text.
  auto line = [](const std::string& id, const jsonx::Value& v) {
    return "Deleted " + id + undoHint(v);
  };
  {
    // Outcomes are matched with ids by index. Successes go to stdout and failures to stderr, where
    // the line feed inside the message becomes a blank, so that one failure stays on one line.
    Printing p;
    std::vector<outcome> outs(3);
    outs[0].v = obj({{"batchId", "b1"}});
    outs[1].err = httpErr(404, "no expense\nwith that id");
    // A null answer is still a success, because `v` is set; it has no batch id, so its line ends
    // after the id.
    outs[2].v = jsonx::Value();
    auto r = p.a.reportMany({"e1", "e2", "e3"}, outs, "deleted", line);
    EXPECT_EQ(p.out.str(), "Deleted e1undo: budgora undo b1\nDeleted e3\n");
    EXPECT_EQ(p.err.str(), "budgora: e2: no expense with that id\n");
    ASSERT_FALSE(r);
    const output::Error* rec = output::recordOf(r.error());
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->Silent);
    EXPECT_EQ(rec->Code, 1);
  }
  struct Case {
    std::vector<Err> errs;
    int code;
  } cases[] = {
      {{httpErr(404, "gone")}, 1},
      {{httpErr(503, "down")}, 5},
      {{httpErr(429, "slow")}, 4},
      // Every job failing for one cause ends with that cause's code.
      {{httpErr(503, "down"), httpErr(503, "down")}, 5},
      {{httpErr(429, "slow"), httpErr(429, "slow"), httpErr(429, "slow")}, 4},
      {{httpErr(503, "down"), httpErr(404, "gone")}, 1},
  };
  for (const auto& k : cases) {
    Printing p;
    std::vector<outcome> outs(k.errs.size());
    std::vector<std::string> ids;
    for (size_t i = 0; i < k.errs.size(); ++i) {
      outs[i].err = k.errs[i];
      ids.push_back("id" + std::to_string(i));
    }
    auto r = p.a.reportMany(ids, outs, "deleted", line);
    ASSERT_FALSE(r);
    EXPECT_TRUE(output::recordOf(r.error())->Silent);
    EXPECT_EQ(output::recordOf(r.error())->Code, k.code) << k.errs[0].message();
    EXPECT_EQ(p.out.str(), "");
  }
  {
    Printing p(true);
    std::vector<outcome> outs(2);
    outs[0].v = obj({});
    // The escape byte is taken out of the server's text, so the sequence that would clear the
    // screen is shown as the plain characters [2J.
    outs[1].err = httpErr(409, "changed \x1b[2J meanwhile");
    ASSERT_FALSE(p.a.reportMany({"a", "b"}, outs, "undone", line));
    EXPECT_EQ(p.err.str(), p.a.errs.Fail("b: changed [2J meanwhile") + "\n");
    EXPECT_EQ(p.out.str(), p.a.out.Success("Deleted a") + "\n");
  }
}

// An id in the server's answer wins over the one from the command line, so e1 is listed as
// "server-id"; an answer without an object becomes one that holds only the id, as for e3. Failures
// are part of the document, which is why stderr stays empty, and no line function is needed.
TEST(ReportMany, OneJSONDocument) {
  Printing p(false, true);
  std::vector<outcome> outs(3);
  outs[0].v = obj({{"id", "server-id"}, {"batchId", "b1"}});
  outs[1].err = httpErr(404, "gone");
  outs[2].v = jsonx::Value("not an object");
  auto r = p.a.reportMany({"e1", "e2", "e3"}, outs, "deleted", nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(output::recordOf(r.error())->Silent);
  EXPECT_EQ(p.out.str(),
            "{\n"
            "  \"deleted\": [\n"
            "    {\n"
            "      \"batch_id\": \"b1\",\n"
            "      \"id\": \"server-id\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"e3\"\n"
            "    }\n"
            "  ],\n"
            "  \"failed\": [\n"
            "    {\n"
            "      \"error\": {\n"
            "        \"code\": \"failed\",\n"
            "        \"exit_code\": 1,\n"
            "        \"hint\": \"check the id\",\n"
            "        \"message\": \"gone\",\n"
            "        \"status\": 404\n"
            "      },\n"
            "      \"id\": \"e2\"\n"
            "    }\n"
            "  ],\n"
            "  \"ok\": false\n"
            "}\n");
  EXPECT_EQ(p.err.str(), "");

  // An empty "failed" list is still written, so a script can read it without checking first. The
  // members are sorted, which puts "uploaded" after "ok".
  Printing q(false, true);
  std::vector<outcome> good(1);
  good[0].v = obj({});
  EXPECT_TRUE(q.a.reportMany({"x"}, good, "uploaded", nullptr));
  EXPECT_EQ(q.out.str(),
            "{\n  \"failed\": [],\n  \"ok\": true,\n  \"uploaded\": [\n    {\n      "
            "\"id\": \"x\"\n    }\n  ]\n}\n");
}

TEST(Confirm, YesOrAPipeNeedNoQuestion) {
  Command root("budgora", "");
  Command& del = root.add(Command::make("delete <id>"));
  Printing p;
  std::istringstream in("y\n");
  p.a.in = &in;
  EXPECT_TRUE(p.a.confirm(del, true, "Delete 3 expenses?"));
  // A "y" is waiting in the input, but it is not accepted as an answer because the input is no
  // terminal; only --yes will do here.
  auto r = p.a.confirm(del, false, "Delete 3 expenses?");
  ASSERT_FALSE(r);
  const output::Error* rec = output::recordOf(r.error());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Code, 2);
  EXPECT_EQ(rec->Msg, "Delete 3 expenses? (pass --yes to confirm) (see `budgora delete --help`)");
  EXPECT_EQ(rec->Hint, "fix the command line");
  EXPECT_EQ(p.err.str(), "");  // nothing asked
}

TEST(Confirm, AnswersAtATerminal) {
  // A pseudo-terminal stands for the person's terminal: the input and the
  // error stream must both be terminals before anything is asked.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  Command root("budgora", "");
  // Only the first line counts, so "n\ny\n" is a no, and its first word must be y or yes in any
  // case: "yes please" passes, "yy" and "ye" do not. An empty answer is a no, while a "y" cut off
  // by the end of input still counts.
  struct Case {
    std::string answer;
    bool yes;
  } cases[] = {
      {"y\n", true},          {"Y\n", true},   {"yes\n", true},   {"  YES  \n", true},
      {"yes please\n", true}, {"\n", false},   {"", false},       {"no\n", false},
      {"yy\n", false},        {"ye\n", false}, {"n\ny\n", false}, {"y", true},
  };
  for (const auto& k : cases) {
    Printing p;
    // The answers come from this stream; the pseudo-terminal is there only to pass the terminal
    // checks, and nothing is typed through it.
    std::istringstream in(k.answer);
    p.a.in = &in;
    p.a.inFd = slave;
    p.a.errs = ui::New(p.err, slave);
    auto r = p.a.confirm(root, false, "Delete \"Rent\"?");
    // ui::New decides on colour itself, so the expected prompt follows whatever it chose.
    const ui::Term& t = p.a.errs;
    std::string prompt = t.Color ? t.Yellow("?") + " Delete \"Rent\"?" + t.Dim(" [y/N] ")
                                 : "Delete \"Rent\"? [y/N] ";
    // Enter leaves the terminal on a new line; the end of input does not, so
    // the program ends the prompt's line itself.
    if (!k.answer.ends_with('\n')) prompt += "\n";
    EXPECT_EQ(p.err.str(), prompt) << k.answer;
    EXPECT_EQ(r.has_value(), k.yes) << k.answer;
    if (!r) {
      const output::Error* rec = output::recordOf(r.error());
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(rec->Code, 1);
      EXPECT_EQ(rec->Msg, "cancelled; nothing was changed");
      EXPECT_EQ(rec->Hint, "pass --yes to confirm");
    }
  }
  // Input at a terminal but the error stream in a pipe: still refused.
  Printing p;
  p.a.inFd = slave;
  EXPECT_FALSE(p.a.confirm(root, false, "Sure?"));
  ::close(slave);
  ::close(master);
}

// ---- `api` in-process: the request each command line sends, and the text ----

TEST(APICommand, RequestsAndTheAnswerAsSent) {
  // Bodies in `sent` are compact JSON with their digits kept, 1.50 and not 1.5. A wrong method or
  // body ends with 2 before anything is sent, whereas a path without a route is sent and comes
  // back as not found, with code 1.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> routes;
    std::vector<std::string> sent;
    int code;
    std::string out;
    std::string err = {};  // a part of stderr; none when empty
  } cases[] = {
      // Into a pipe the answer is re-indented, its members in the server's order.
      {{"api", "get", "me"},
       {{"GET me", R"({"z":1,"a":{"b":[true,null]}})"}},
       {"GET me"},
       0,
       "{\n  \"z\": 1,\n  \"a\": {\n    \"b\": [\n      true,\n      null\n    ]\n  }\n}\n"},
      {{"api", "POST", "expenses", R"(  {"amount": "0.10", "n": 1.50}  )"},
       {{"POST expenses", R"({"expense":{"id":"e1"}})"}},
       {R"(POST expenses {"amount":"0.10","n":1.50})"},
       0,
       "{\n  \"expense\": {\n    \"id\": \"e1\"\n  }\n}\n"},
      // An empty answer stands as {"ok": true}.
      {{"api", "DELETE", "expenses/e1"},
       {{"DELETE expenses/e1", "  \n"}},
       {"DELETE expenses/e1"},
       0,
       "{\n  \"ok\": true\n}\n"},
      // An answer that is not JSON goes out as it came.
      {{"api", "GET", "export.csv"},
       {{"GET export.csv", "a,b\n1,2"}},
       {"GET export.csv"},
       0,
       "a,b\n1,2\n"},
      {{"api", "TRACE", "me"}, {}, {}, 2, "", "METHOD must be GET, POST, PUT, PATCH or DELETE"},
      {{"api", "POST", "me", "{nope"}, {}, {}, 2, "", "the body must be JSON"},
      {{"api", "POST", "me", "   "}, {}, {}, 2, "", "the body must be JSON"},
      {{"api", "POST", "me", "-"}, {}, {}, 2, "", "cannot read the body from stdin: "},
      {{"api", "GET", "missing"}, {}, {"GET missing"}, 1, "", "not found: GET missing"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = k.routes;
    EXPECT_EQ(p.run(k.args), k.code) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
    EXPECT_EQ(p.out, k.out);
    if (!k.err.empty()) {
      EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    }
  }
}

// The 14 bytes are the 13 of the answer and the added line feed.
TEST(APICommand, OutSavesTheAnswerAsSentAndSaysHowMuch) {
  const std::string path = ::testing::TempDir() + "api_out_" + std::to_string(::getpid());
  InProcess p;
  p.routes = {{"GET me", R"({"z":1,"a":2})"}};
  ASSERT_EQ(p.run({"api", "GET", "me", "--out", path}), 0) << p.err;
  std::ifstream in(path);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  // The file keeps the bytes the server sent (not re-indented), with a line feed.
  EXPECT_EQ(written, "{\"z\":1,\"a\":2}\n");
  EXPECT_EQ(p.out, "wrote 14 bytes to " + path + "\n");
  std::remove(path.c_str());

  InProcess refused;
  refused.routes = p.routes;
  // A directory cannot be opened for writing even by root, so this failure does not depend on who
  // runs the tests.
  const std::string dir = ::testing::TempDir();
  EXPECT_EQ(refused.run({"api", "GET", "me", "--out", dir}), 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("cannot write " + dir), std::string::npos) << refused.err;
}
