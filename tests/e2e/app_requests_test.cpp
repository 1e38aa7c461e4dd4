// The request layer of `app` against the sandbox, in-process: where requests
// go, how answers are read, pages, jobs side by side, and the wrapper `run`.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <sstream>

#include "app/app.h"
#include "app/classify.h"
#include "app/requests.h"
#include "cmd/root.h"
#include "e2e/app_support.h"
#include "output/output.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// Builds an `app` by hand around the login that `SignedIn` has stored, so its methods can be
// called directly and their results inspected, without starting a process. Output goes to string
// streams for the tests to read.
class Requests : public apptest::SignedIn {
 protected:
  void SetUp() override {
    SignedIn::SetUp();
    // A failed ASSERT in the base only returns from the base's own `SetUp`. Without this check the
    // code below would go on with a sandbox that may not exist.
    if (HasFatalFailure()) return;
    auto http = httpclient::Client::New("test");
    // The store reads the same directory and URL that the fixture's login was written for, so the
    // session finds that login.
    auto st = apptest::fileStore(config_.path(), base_);
    auto session = std::make_shared<auth::Session>(base_, http, st,
                                                   (config_.path() / "refresh.lock").string());
    // The app and its session share one client and one store. Colour is off so that the tests can
    // compare plain text.
    a_.emplace(app{.apiURL = base_,
                   .http = http,
                   .store = st,
                   .session = session,
                   .stdOut = &out_,
                   .stdErr = &err_,
                   .out = ui::NewWithColor(out_, false),
                   .errs = ui::NewWithColor(err_, false),
                   .in = nullptr,
                   .inFd = -1,
                   .json = false,
                   .quiet = true});
  }

  // A page of `n` items numbered from `from`, with a next cursor under `key`.
  static std::string page(int from, int n, const std::string& key, const std::string& cursor) {
    // For example, page(0, 2, "nextCursor", "n2") gives
    // {"items":[{"n":0},{"n":1}],"nextCursor":"n2"}. The key is a parameter because the walk must
    // accept `nextCursor` and `next_cursor`. The cursor is pasted in unescaped, so it must not
    // contain quotes or backslashes.
    std::string items;
    for (int i = 0; i < n; ++i)
      items += (i ? "," : "") + std::string("{\"n\":") + std::to_string(from + i) + "}";
    return "{\"items\":[" + items + "],\"" + key + "\":\"" + cursor + "\"}";
  }

  // `allPagesJSON` returns the document in pieces; only their concatenation is meant to be
  // compared.
  static std::string joined(const jsonText& pieces) {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }

  // Declared before `a_`, which keeps pointers to both streams. Members are destroyed in reverse
  // order, so the streams outlive the app.
  std::ostringstream out_, err_;
  std::optional<app> a_;
  Context ctx_ = Context::background();
};

}  // namespace

TEST_F(Requests, PathsUnderTheAPIRoot) {
  // Only the requests matter here, so the results are dropped. The paths cover one without a
  // leading slash, one with it, one that starts with /api/ and is kept whole, and one whose query
  // must stay apart from the path.
  for (const char* p : {"expenses/abc", "/expenses", "/api/other/x", "expenses?month=2026-11"})
    (void)a_->send(ctx_, "GET", p);
  auto seen = sb_->requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].path, "/api/v1/expenses/abc");
  EXPECT_EQ(seen[1].path, "/api/v1/expenses");
  EXPECT_EQ(seen[2].path, "/api/other/x");
  EXPECT_EQ(seen[3].path, "/api/v1/expenses");
  EXPECT_EQ(seen[3].rawQuery, "month=2026-11");
}

TEST_F(Requests, ValueBodiesAreEncodedAsJSON) {
  answer("POST", "/api/v1/expenses", 201, R"({"batchId":"b9"})");
  jsonx::Object body;
  body.set("amount", "12.50");
  // The number is given as text so that its trailing zero is kept; a floating-point value could
  // not tell 0.10 from 0.1.
  body.set("rate", jsonx::Value::number("0.10"));
  auto v = a_->fetch(ctx_, "POST", "expenses", body);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(undoHint(*v), "undo: budgora undo b9");
  auto seen = sb_->requests("POST", "/api/v1/expenses");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  // The body is compared as a decoded value, which leaves the spacing of the encoder open. The
  // exact decoder is used so that the number is not rounded on the way back.
  auto sent = jsonx::DecodeExact(seen[0].body);
  ASSERT_TRUE(sent) << seen[0].body;
  EXPECT_EQ(*sent, jsonx::Value(body));
}

TEST_F(Requests, AnswersEmptyAndNotJSON) {
  answer("DELETE", "/api/v1/expenses/e1", 204);
  // An empty success is turned into a value too, so callers of `fetch` need no special case for a
  // missing body.
  auto ok = a_->fetch(ctx_, "DELETE", "expenses/e1");
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(output::toJSON(*ok), "{\n  \"ok\": true\n}");

  answer("GET", "/api/v1/html", 200, "<html>", {{"Content-Type", "text/html"}});
  auto bad = a_->fetch(ctx_, "GET", "html");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("the server's answer is not JSON: "))
      << bad.error().message();
  // An unreadable answer is classed with the failures of the service, code 5, although its status
  // was 200, and the message passes through unchanged.
  output::Error rec = classify(bad.error());
  EXPECT_EQ(rec.Code, 5);
  EXPECT_EQ(rec.Msg, bad.error().message());

  answer("GET", "/api/v1/gone", 404, R"({"error":{"code":"NOT_FOUND","message":"gone"}})");
  auto gone = a_->send(ctx_, "GET", "gone");
  ASSERT_FALSE(gone);
  // The error keeps its type, so a caller can look at the status without parsing the message.
  const auth::HTTPError* h = gone.error().as<auth::HTTPError>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Status, 404);
}

TEST_F(Requests, PageAllStopsAtMostOrAtTheLastPage) {
  // Each answer serves one request, so the two are used in order. The cursor holds characters that
  // a query must escape: the blank becomes +, the slash %2F and the plus sign %2B.
  answer("GET", "/api/v1/items", 200, page(0, 20, "nextCursor", "c 2/+"), {}, {}, 1);
  answer("GET", "/api/v1/items", 200, page(20, 20, "nextCursor", "c3"), {}, {}, 1);
  // The page size is 20 and the most wanted is 30. Two pages bring 40 items, of which the first 30
  // are kept, so the last one has the number 29.
  auto items = a_->pageAll(ctx_, "items", 20, 30);
  ASSERT_TRUE(items) << items.error().message();
  ASSERT_EQ(items->size(), 30u);
  EXPECT_EQ(jsonx::Str((*items)[29], "n"), "29");
  auto seen = sb_->requests("GET", "/api/v1/items");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].rawQuery, "limit=20");
  // The second request still asks for 20, not for the 10 that are missing; the surplus is cut off
  // after it arrives.
  EXPECT_EQ(seen[1].rawQuery, "limit=20&cursor=c+2%2F%2B");

  // Clears the requests of the first half so that the count below starts from nothing.
  sb_->clearLog();
  answer("GET", "/api/v1/items", 200, page(0, 3, "nextCursor", ""), {}, {}, 1);
  // The path already has a query, so the limit must be joined with & and not with a second
  // question mark. The empty cursor ends the walk after 3 items, well short of 30.
  items = a_->pageAll(ctx_, "items?month=2026-11", 20, 30);
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 3u);
  seen = sb_->requests("GET", "/api/v1/items");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rawQuery, "month=2026-11&limit=20");
}

TEST_F(Requests, PagedOnePageOrAll) {
  // The three pages name the cursor in both spellings and then leave it out, which ends the walk.
  // The limit of 200 on the second cursor's request below proves that `next_cursor` was followed.
  answer("GET", "/api/v1/items", 200, page(0, 2, "nextCursor", "n2"), {}, {}, 1);
  answer("GET", "/api/v1/items", 200, page(2, 1, "next_cursor", "n3"), {}, {}, 1);
  answer("GET", "/api/v1/items", 200, "{\"items\":[]}", {}, {}, 1);
  auto all = a_->paged(ctx_, "Loading", "items", 50, true, "");
  ASSERT_TRUE(all) << all.error().message();
  // The pages become one document, and its cursor is null because nothing is left to fetch.
  EXPECT_EQ(output::toJSON(*all),
            "{\n  \"items\": [\n    {\n      \"n\": 0\n    },\n    {\n      \"n\": 1\n    },\n"
            "    {\n      \"n\": 2\n    }\n  ],\n  \"nextCursor\": null\n}");
  auto seen = sb_->requests("GET", "/api/v1/items");
  ASSERT_EQ(seen.size(), 3u);
  // When all pages are wanted the size given, 50, gives way to 200. The single page further down
  // does ask for 50.
  EXPECT_EQ(seen[0].rawQuery, "limit=200");
  EXPECT_EQ(seen[2].rawQuery, "limit=200&cursor=n3");

  sb_->clearLog();
  answer("GET", "/api/v1/items", 200, page(0, 1, "nextCursor", "more"), {}, {}, 1);
  // The cursor is one query value, escaped as such.
  auto one = a_->paged(ctx_, "Loading", "items", 50, false, "abc=");
  ASSERT_TRUE(one);
  // With one page the server's cursor is handed on, so the caller can ask for the next page.
  EXPECT_EQ(jsonx::Str(*one, "nextCursor"), "more");
  seen = sb_->requests("GET", "/api/v1/items");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rawQuery, "limit=50&cursor=abc%3D");

  // A failing page ends the walk with its error.
  answer("GET", "/api/v1/broken", 200, page(0, 1, "nextCursor", "x"), {}, {}, 1);
  answer("GET", "/api/v1/broken", 503, "", {}, {}, 1);
  auto broken = a_->paged(ctx_, "Loading", "broken", 50, true, "");
  ASSERT_FALSE(broken);
  EXPECT_EQ(classify(broken.error()).Code, 5);
}

TEST_F(Requests, AllPagesAsTextIsTheDocumentEmitWouldPrint) {
  // `allPagesJSON` must match the ordinary encoder to the byte, so the items hold awkward input:
  // nested objects, an empty list and an empty object here, then a key with blanks and angle
  // brackets, an accented letter and a control character.
  const std::string first =
      R"({"items":[{"occurredOn":"2026-11-03","nested":{"fxRate":"1.08"},"tags":[]},{}],)"
      R"("nextCursor":"p2"})";
  const std::string second = R"({"items":[{"createdAt":"x","a <b>":"é\u0001"}],"nextCursor":""})";
  // The two pages are queued twice, once for the walk that writes text and once for the walk that
  // builds a tree.
  for (const std::string& body : {first, second, first, second})
    answer("GET", "/api/v1/items", 200, body, {}, {}, 1);

  auto text = a_->allPagesJSON(ctx_, "items?month=2026-11");
  ASSERT_TRUE(text) << text.error().message();
  auto doc = a_->page(ctx_, "items?month=2026-11", 50, true, "");
  ASSERT_TRUE(doc) << doc.error().message();
  // The expected text comes from the other route: the tree with its keys changed to snake case,
  // encoded, plus a newline. A change to one route must therefore be matched in the other.
  EXPECT_EQ(joined(*text), output::toJSON(jsonx::Snake(*doc)) + "\n");
  auto seen = sb_->requests("GET", "/api/v1/items");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].rawQuery, "month=2026-11&limit=200&cursor=p2");

  answer("GET", "/api/v1/none", 200, R"({"items":[],"nextCursor":""})");
  auto empty = a_->allPagesJSON(ctx_, "none");
  ASSERT_TRUE(empty);
  // An empty listing keeps its brackets on one line and still has the cursor member.
  EXPECT_EQ(joined(*empty), "{\n  \"items\": [],\n  \"next_cursor\": null\n}\n");

  answer("GET", "/api/v1/broken", 200, first, {}, {}, 1);
  answer("GET", "/api/v1/broken", 429, "", {{"Retry-After", "3"}}, {}, 1);
  auto broken = a_->allPagesJSON(ctx_, "broken");
  ASSERT_FALSE(broken);
  // The 429 of the second page decides the code, and the items of the first page are not returned.
  EXPECT_EQ(classify(broken.error()).Code, 4);
}

// The pages are written beside the fetching of the next ones; a page that
// cannot be written still ends the listing with its own error, before any
// failure of a later page, and with no document.
TEST_F(Requests, AllPagesAsTextFailsWithTheFirstBadPage) {
  // JSON does not allow a leading zero, so 01 is invalid, while the page around it has the
  // expected shape and names a next cursor. The walk can go on fetching before the bad item is
  // noticed.
  const std::string bad = R"({"items":[{"amount":01}],"nextCursor":"p3"})";
  struct {
    std::string name;
    std::vector<std::pair<int, std::string>> pages;  // status, body
    std::string want;                                // the start of the error
  } cases[] = {
      {"a bad item",
       {{200, page(0, 3, "nextCursor", "p2")}, {200, bad}, {200, page(3, 1, "x", "")}},
       "the server's answer is not JSON: "},
      {"a bad item, then a failing page",
       {{200, page(0, 3, "nextCursor", "p2")}, {200, bad}, {503, ""}},
       "the server's answer is not JSON: "},
      {"not JSON at all",
       {{200, page(0, 3, "nextCursor", "p2")}, {200, "{\"items\":[1,"}},
       "the server's answer is not JSON: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sb_->clearFaults();
    for (const auto& [status, body] : c.pages)
      answer("GET", "/api/v1/items", status, body, {}, {}, 1);
    auto text = a_->allPagesJSON(ctx_, "items");
    ASSERT_FALSE(text) << joined(*text);
    // In the case with a 503 the later page would also give code 5, so the message is what shows
    // that the earlier page's error was reported.
    EXPECT_TRUE(text.error().message().starts_with(c.want)) << text.error().message();
    EXPECT_EQ(classify(text.error()).Code, 5);
  }

  // Pages the walk does not take as they come are read as trees, in their place.
  sb_->clearFaults();
  // The second page is valid JSON but a list instead of an object. It adds no items and no cursor,
  // so the document ends with the two items of the first page.
  for (const std::string& body : {page(0, 2, "nextCursor", "p2"), std::string("[1,2]")})
    answer("GET", "/api/v1/items", 200, body, {}, {}, 1);
  auto odd = a_->allPagesJSON(ctx_, "items");
  ASSERT_TRUE(odd) << odd.error().message();
  EXPECT_EQ(joined(*odd),
            "{\n  \"items\": [\n    {\n      \"n\": 0\n    },\n    {\n      \"n\": 1\n    }\n  ],\n"
            "  \"next_cursor\": null\n}\n");
}

TEST_F(Requests, ParallelRequestsAtMostEightInFlight) {
  // The delay keeps each request open long enough for the jobs to overlap; with instant answers
  // the peak measured below could stay at one.
  answer("GET", "/api/v1/slow/*", 200, R"({"ok":true})", {}, std::chrono::milliseconds(300));
  std::atomic<int> inflight{0}, most{0};
  auto outs =
      a_->parallel(ctx_, "Deleting", 20, [&](const Context& c, int i) -> Result<jsonx::Value> {
        int now = ++inflight;
        // Raises `most` to `now` unless another job has already stored a higher value. A failed
        // exchange reloads `m`, so the comparison is made again with the current peak. With now =
        // 5 and a peak that has meanwhile become 6, the loop ends and 6 stays.
        for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
        }
        auto v = a_->fetch(c, "GET", "slow/" + std::to_string(i));
        // Counted down before the error is looked at, so a failed job does not stay in the count.
        --inflight;
        if (!v) return fail(v.error());
        return jsonx::Value(i);
      });
  ASSERT_EQ(outs.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(outs[i].v) << i << ": " << (outs[i].err ? outs[i].err->message() : "");
    // Results are stored by job number, whatever order the jobs finish in.
    EXPECT_EQ(*outs[i].v, jsonx::Value(i));
  }
  EXPECT_LE(most.load(), 8);
  // A low bound, because how many jobs overlap depends on the machine; two are enough to show that
  // they do not run one after another.
  EXPECT_GE(most.load(), 2);
  EXPECT_EQ(sb_->requests().size(), 20u);
}

TEST_F(Requests, ReportManyOfRealFailures) {
  answer("DELETE", "/api/v1/expenses/e2", 404,
         R"({"error":{"code":"NOT_FOUND","message":"gone"}})");
  // The pattern also covers e2, whose own answer is registered before it and is the one that must
  // be used.
  answer("DELETE", "/api/v1/expenses/*", 200, R"({"batchId":"b1"})");
  std::vector<std::string> ids = {"e1", "e2", "e3"};
  auto outs = a_->parallel(ctx_, "Deleting", 3, [&](const Context& c, int i) {
    return a_->fetch(c, "DELETE", "expenses/" + ids[size_t(i)]);
  });
  // `ids` and `outs` are matched by position. Successes go through the callback to standard output
  // and failures go to the error stream with their id in front, so one failure does not hide the
  // others' undo hints.
  auto r = a_->reportMany(ids, outs, "deleted", [](const std::string& id, const jsonx::Value& v) {
    return "Deleted " + id + " · " + undoHint(v);
  });
  ASSERT_FALSE(r);
  // One failure among three is enough for the whole command to end with code 1.
  EXPECT_EQ(output::recordOf(r.error())->Code, 1);
  EXPECT_EQ(out_.str(), "Deleted e1 · undo: budgora undo b1\nDeleted e3 · undo: budgora undo b1\n");
  EXPECT_EQ(err_.str(), "budgora: e2: gone\n");
}

// The wrapper in-process: a command whose body fetches through the app that
// `run` made from the environment.
TEST_F(Requests, RunWrapsTheBodyAndClassifies) {
  ::setenv("BUDGORA_CONFIG_DIR", config_.path().c_str(), 1);
  ::setenv("BUDGORA_CLI_CREDENTIAL_STORE", "file", 1);
  ::setenv("BUDGORA_API_URL", base_.c_str(), 1);
  answer("GET", "/api/v1/html", 200, "<html>", {{"Content-Type", "text/html"}});
  answer("GET", "/api/v1/slow", 0, "", {}, std::chrono::seconds(20));
  // A function and not a finished command, because each case below builds a new root, which keeps
  // flags set in one case out of the next.
  auto make = [] {
    auto c = Command::make("probe <path>", "fetch a path");
    // The command owns this string, so the reference held by the flag stays valid after the lambda
    // returns.
    auto& timeout = c->own<std::string>("0s");
    c->durationFlag(timeout, "timeout", "give up after this long");
    c->args(exactly(1));
    c->run(cmd::run(
        [](const Context& ctx, app& a, Command&, std::vector<std::string> args) -> Result<> {
          auto v = a.fetch(ctx, "GET", args[0]);
          if (!v) return fail(v.error());
          // With --json the value itself is printed; without it the callback runs. The first two
          // cases fetch the same path to show both.
          return a.show(*v, [&] { a.done("fetched", ""); });
        }));
    return c;
  };
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string errPrefix;
    std::string out;
  } cases[] = {
      {{"probe", "me", "--json"}, 0, "", "{\n  \"user\": {"},
      {{"probe", "me"}, 0, "", "fetched\n"},
      {{"probe", "html"}, 5, "budgora: the server's answer is not JSON: ", ""},
      {{"probe", "slow", "--timeout", "300ms"}, 5, "budgora: timed out after 300ms\n", ""},
  };
  for (const auto& k : cases) {
    auto root = NewRoot("test", {TopLevel{"ai", make}});
    std::ostringstream out, err;
    // The whole command line runs inside the test process, and string streams take its output, so
    // the exit code comes back as a plain return value.
    int code = ExecuteRoot(*root, k.args, Streams{out, -1, err, -1});
    EXPECT_EQ(code, k.code) << k.args[1] << ": " << err.str();
    EXPECT_TRUE(apptest::errLines(err.str()).starts_with(k.errPrefix)) << err.str();
    EXPECT_TRUE(out.str().starts_with(k.out)) << out.str();
  }
  ::unsetenv("BUDGORA_API_URL");
}
