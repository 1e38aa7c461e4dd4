// The `api` command run as a process against the sandbox: what reaches the
// service, what is printed, and how every kind of failure ends (exit code,
// the error line, the JSON error document).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "e2e/app_support.h"
#include "jsonx/jsonx.h"
#include "output/output.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using apptest::errLines;

namespace {

// Binary mode keeps the bytes as written, so a test can compare the final newline too. A file that
// cannot be opened reads as an empty string, so a missing file shows up as a failed comparison in
// the caller.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Adds nothing to `SignedIn`; it only gives the suite its name. The tests lean on the base for the
// sandbox, the stored login and the helpers that run the command and set answers. Tests that must
// start without a login, or with their own server, use plain TEST instead.
class API : public apptest::SignedIn {};

}  // namespace

TEST_F(API, GetPrintsTheAnswerReindentedWithTheBearerToken) {
  auto r = run({"api", "GET", "me"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  auto v = jsonx::Decode(r.out);
  ASSERT_TRUE(v) << r.out;
  // Indenting the output a second time must change nothing. This pins the layout without spelling
  // out the sandbox's whole user document, which is not set by this test.
  EXPECT_EQ(output::Pretty(r.out) + "\n", r.out);
  EXPECT_NE(jsonx::Obj(*v, "user"), nullptr) << r.out;

  // The log is filtered by method and path, so a count of one means that the run asked for the
  // document once and did not repeat the request.
  auto seen = sb_->requests("GET", "/api/v1/me");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + tokens_.accessToken);
  EXPECT_EQ(seen[0].header("Accept"), "application/json");
  EXPECT_EQ(seen[0].header("Content-Type"), "");
  EXPECT_TRUE(seen[0].header("User-Agent").starts_with("budgora-cli/"))
      << seen[0].header("User-Agent");
  EXPECT_EQ(seen[0].body, "");

  // --json does not change what `api` prints.
  auto j = run({"--json", "api", "get", "/me"});
  // This run also writes the method in lower case and gives the path a leading slash. Equal output
  // below shows that both spellings lead to the same request.
  ASSERT_EQ(j.code, 0) << j.err;
  EXPECT_EQ(j.out, r.out);
}

TEST_F(API, MethodsPathsAndBodies) {
  // Answers are registered by method and full path. Short paths such as `expenses` must arrive
  // under /api/v1/, while a path that already starts with /api/ must arrive unchanged, or the
  // canned answer would not match.
  answer("POST", "/api/v1/expenses", 201, R"({"expense":{"id":"e1"},"batchId":"b1"})");
  answer("PATCH", "/api/v1/me", 200, R"({"ok":true})");
  answer("DELETE", "/api/other/x", 200, "[1,2]");

  // The blanks around the body and the number 0.10 are deliberate input. The body sent must lose
  // only the outer blanks; decoding it to a floating-point value and encoding it again would turn
  // 0.10 into 0.1.
  auto post = run({"api", "post", "expenses", R"( {"amount": "12.50", "n": 0.10} )"});
  ASSERT_EQ(post.code, 0) << post.err;
  // `expense` comes before `batchId`, as in the answer, so printing must indent without sorting
  // the keys.
  EXPECT_EQ(post.out, "{\n  \"expense\": {\n    \"id\": \"e1\"\n  },\n  \"batchId\": \"b1\"\n}\n");
  auto seen = sb_->requests("POST", "/api/v1/expenses");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, R"({"amount": "12.50", "n": 0.10})");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");

  // The plain `run` helper takes no standard input, so this case copies the fixture's options and
  // calls `e2e::run` itself. A body argument of `-` makes the command read the body from there,
  // and the newlines and blanks around it are trimmed as they are for an argument.
  auto o = opts();
  o.stdinBytes = "\n  {\"name\": \"Ana\"}\n\n";
  auto patch = e2e::run({"api", "PATCH", "me", "-"}, o);
  ASSERT_EQ(patch.code, 0) << patch.err;
  EXPECT_EQ(patch.out, "{\n  \"ok\": true\n}\n");
  seen = sb_->requests("PATCH", "/api/v1/me");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "{\"name\": \"Ana\"}");

  auto del = run({"api", "Delete", "/api/other/x"});
  ASSERT_EQ(del.code, 0) << del.err;
  EXPECT_EQ(del.out, "[\n  1,\n  2\n]\n");
  EXPECT_EQ(sb_->requests("DELETE", "/api/other/x").size(), 1u);
}

// An empty body argument counts as a body that was given and is refused, not treated as absent.
// `{} {}` shows that one valid document followed by another is refused as well.
TEST_F(API, UsageErrorsSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"api", "FETCH", "me"},
       "budgora: METHOD must be GET, POST, PUT, PATCH or DELETE (see `budgora api --help`)\n"},
      {{"api", "POST", "me", ""}, "budgora: the body must be JSON (see `budgora api --help`)\n"},
      {{"api", "POST", "me", "{"}, "budgora: the body must be JSON (see `budgora api --help`)\n"},
      {{"api", "POST", "me", "{} {}"},
       "budgora: the body must be JSON (see `budgora api --help`)\n"},
      {{"api", "GET"},
       "budgora: accepts between 2 and 3 arg(s), received 1 (see `budgora api --help`)\n"},
  };
  for (const auto& k : cases) {
    auto r = run(k.args);
    EXPECT_EQ(r.code, 2) << k.err;
    EXPECT_EQ(errLines(r.err), k.err);
    EXPECT_EQ(r.out, "");
  }
  // Asked without a filter and after the loop, the log covers all the cases at once. It would also
  // show a token request, so the arguments must be checked before any traffic.
  EXPECT_TRUE(sb_->requests().empty());
}

// A 204 carries no body, yet the command prints a small JSON object, so a reader of standard
// output can parse it as it would any other JSON answer.
TEST_F(API, EmptyAnswerIsOkTrue) {
  answer("DELETE", "/api/v1/expenses/e1", 204);
  auto r = run({"api", "DELETE", "expenses/e1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"ok\": true\n}\n");
}

// The file gets the answer in its compact form plus a newline, not the indented form that goes to
// standard output. The count includes that newline: `{"a":1}` is 7 bytes, and the newline makes 8.
TEST_F(API, OutWritesTheAnswerToAFile) {
  answer("GET", "/api/v1/me", 200, R"({"a":1})");
  auto path = config_.path() / "answer.json";
  auto r = run({"api", "-o", path.string(), "GET", "me"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "wrote 8 bytes to " + path.string() + "\n");
  EXPECT_EQ(readFile(path), "{\"a\":1}\n");

  // The parent directories do not exist and the command must not create them. The canned answer is
  // still in place, so the request succeeds and the exit code 1 comes from the write alone.
  auto bad = config_.path() / "no" / "such" / "dir.json";
  auto f = run({"api", "--out", bad.string(), "GET", "me"});
  EXPECT_EQ(f.code, 1);
  EXPECT_EQ(errLines(f.err), "budgora: cannot write " + bad.string() + ": open " + bad.string() +
                                 ": No such file or directory\n");
}

TEST_F(API, FailuresOfTheServiceByStatus) {
  // Each case gives a status with its body and headers, then what must come out. The message is
  // the server's own where there is one; for the 500 with no body it is built from the status, and
  // `server_code` is left out. In the 429 case the 30 of Retry-After shows up in the message, the
  // hint and `retry_after`, and the full stop of the server's text is dropped before the rest is
  // joined on.
  struct Case {
    int status;
    std::string body;
    sandbox::Headers headers;
    int code;
    std::string err;  // the line after "budgora: "
    std::string doc;  // the members of "error"
  } cases[] = {
      {403,
       R"({"error":{"code":"FORBIDDEN","message":"not for you"}})",
       {},
       1,
       "not for you",
       "\"code\": \"failed\",\n    \"exit_code\": 1,\n    \"hint\": \"this is not allowed for this "
       "login\",\n    \"message\": \"not for you\",\n    \"server_code\": \"FORBIDDEN\",\n    "
       "\"status\": 403"},
      {404,
       R"({"error":{"code":"NOT_FOUND","message":"no such thing"}})",
       {},
       1,
       "no such thing",
       "\"code\": \"failed\",\n    \"exit_code\": 1,\n    \"hint\": \"check the id\",\n    "
       "\"message\": \"no such thing\",\n    \"server_code\": \"NOT_FOUND\",\n    \"status\": 404"},
      {409,
       R"({"error":{"code":"CONFLICT","message":"changed meanwhile"}})",
       {},
       1,
       "changed meanwhile",
       "\"code\": \"failed\",\n    \"exit_code\": 1,\n    \"hint\": \"read the message: reload "
       "the data and try again\",\n    \"message\": \"changed meanwhile\",\n    \"server_code\": "
       "\"CONFLICT\",\n    \"status\": 409"},
      {429,
       R"({"error":{"code":"RATE_LIMITED","message":"Too many requests."}})",
       {{"Retry-After", "30"}},
       4,
       "rate limited: Too many requests; retry after 30 seconds",
       "\"code\": \"rate_limited\",\n    \"exit_code\": 4,\n    \"hint\": \"wait 30 seconds, then "
       "retry\",\n    \"message\": \"rate limited: Too many requests; retry after 30 seconds\",\n "
       "   \"retry_after\": 30,\n    \"server_code\": \"RATE_LIMITED\",\n    \"status\": 429"},
      {500,
       "",
       {},
       5,
       "the server answered HTTP 500",
       "\"code\": \"unavailable\",\n    \"exit_code\": 5,\n    \"hint\": \"retry later\",\n    "
       "\"message\": \"the server answered HTTP 500\",\n    \"status\": 500"},
  };
  for (const auto& k : cases) {
    // The cases share one path, and an answer set without a use count stays in force, so the
    // previous one is dropped before the next is set.
    sb_->clearFaults();
    answer("GET", "/api/v1/me", k.status, k.body, k.headers);
    auto r = run({"--json", "api", "GET", "me"});
    EXPECT_EQ(r.code, k.code) << k.status;
    EXPECT_EQ(errLines(r.err), "budgora: " + k.err + "\n") << k.status;
    // The frame around `doc` is the same for each case. `doc` therefore starts without indentation
    // and carries four blanks on its later lines, with its keys in alphabetical order.
    EXPECT_EQ(r.out, "{\n  \"error\": {\n    " + k.doc + "\n  },\n  \"ok\": false\n}\n")
        << k.status;
  }
}

TEST_F(API, RejectedTokenTwiceNeedsALogin) {
  const std::string refused =
      "budgora: Budgora refused the login (disconnected, or the password was changed); run "
      "`budgora login`\n";
  // No use count is given, so the retry after the refresh meets the same 401. A single-use answer
  // would let the retry succeed, as in DebugLineForEachRefresh.
  answer("GET", "/api/v1/me", 401, R"({"error":{"code":"UNAUTHORIZED","message":"no"}})");
  auto r = run({"api", "GET", "me"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(errLines(r.err), refused);
  // The token was replaced once in between.
  auto all = sb_->requests();
  // The exact count guards against a loop: one request, one refresh, one retry, and then the
  // command gives up.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].path, "/api/v1/me");
  EXPECT_EQ(all[1].method + " " + all[1].path, "POST /api/v1/oauth/token");
  EXPECT_EQ(all[2].path, "/api/v1/me");

  sb_->clearFaults();
  answer("GET", "/api/v1/me", 403,
         R"({"error":{"code":"BGCHAT_AUTH_REQUIRED","message":"sign in again"}})");
  // A 403 usually ends with code 1, as FORBIDDEN does in FailuresOfTheServiceByStatus. Here the
  // server's error code turns it into a login problem with code 3, so the status alone does not
  // decide. The message also shows that the earlier refusal left the stored login in place, or it
  // would read "not logged in".
  auto b = run({"--json", "api", "GET", "me"});
  EXPECT_EQ(b.code, 3);
  EXPECT_EQ(errLines(b.err), refused);
  EXPECT_NE(b.out.find("\"code\": \"login_required\""), std::string::npos) << b.out;
}

// Without the fixture nothing writes a login. The missing login must be noticed before the network
// is tried, since a failed connection would end with code 5 instead of 3.
TEST(APILogin, NotLoggedIn) {
  e2e::Options o;
  o.env = {"BUDGORA_API_URL=http://127.0.0.1:9", "BUDGORA_CLI_CREDENTIAL_STORE=file"};
  auto r = e2e::run({"api", "GET", "me"}, o);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(errLines(r.err), "budgora: not logged in; run `budgora login`\n");
}

TEST_F(API, TimeOutOfItsOwn) {
  // The answer is held for 20 seconds, longer than both the 1s limit and the 15 second bound
  // below. Finishing within the bound thus means that the command gave up by itself; the wide
  // margin allows for a slow process start.
  answer("GET", "/api/v1/me", 0, "", {}, std::chrono::seconds(20));
  auto start = std::chrono::steady_clock::now();
  auto r = run({"--json", "api", "--timeout", "1s", "GET", "me"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(errLines(r.err), "budgora: timed out after 1s\n");
  EXPECT_EQ(r.out,
            "{\n  \"error\": {\n    \"code\": \"unavailable\",\n    \"exit_code\": 5,\n    "
            "\"hint\": \"retry later, or raise --timeout\",\n    \"message\": \"timed out after "
            "1s\"\n  },\n  \"ok\": false\n}\n");
}

TEST_F(API, InterruptDuringARequest) {
  answer("GET", "/api/v1/me", 0, "", {}, std::chrono::seconds(30));
  // The process is started without waiting for its end, because the test has to act while the
  // request is open.
  auto p = e2e::Process::Start({"api", "GET", "me"}, opts());
  ASSERT_TRUE(p) << p.error();
  // The signal must not be sent before the sandbox has seen the request. Sent earlier, it could
  // arrive while the program is still starting, and the test would not cover an interrupted
  // request.
  ASSERT_TRUE(waitForRequest("GET", "/api/v1/me"));
  ASSERT_TRUE(p->Signal(SIGINT));
  auto r = p->Wait();
  // The process has to end through its own handling of the signal, with an exit code and a
  // message, and not because the harness ran out of patience.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(errLines(r.err), "budgora: interrupted\n");
}

// Only `api` passes such an answer through, adding a final newline. `fetch`, which needs a JSON
// value, fails on the same kind of answer, as AnswersEmptyAndNotJSON shows.
TEST_F(API, AnswerThatIsNotJSONIsPrintedAsItCame) {
  answer("GET", "/api/v1/page", 200, "<html>hi</html>", {{"Content-Type", "text/html"}});
  auto r = run({"api", "GET", "page"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "<html>hi</html>\n");
}

TEST(APINetwork, RefusedConnection) {
  auto sb = sandbox::Sandbox::Start({});
  ASSERT_TRUE(sb) << sb.error().message();
  // The URL and the tokens must be taken while the sandbox is running. The login is then written
  // for that URL, so that after the stop the command gets past the login check and fails at the
  // connection.
  std::string base = (*sb)->baseURL();
  auto t = (*sb)->issueTokens();
  ASSERT_TRUE(t);
  e2e::TempDir config("budgora-app");
  apptest::writeLogin(config.path(), base, *t);
  (*sb)->stop();
  e2e::Options o;
  o.env = {"BUDGORA_API_URL=" + base, "BUDGORA_CLI_CREDENTIAL_STORE=file"};
  o.configDir = config.path().string();
  auto r = e2e::run({"--json", "api", "GET", "me"}, o);
  EXPECT_EQ(r.code, 5);
  // Only the start is compared, because the rest of the line is the cause of the failed
  // connection.
  EXPECT_TRUE(errLines(r.err).starts_with("budgora: network error: GET " + base + "/api/v1/me"))
      << r.err;
  EXPECT_NE(r.out.find("\"hint\": \"check the connection and retry later\""), std::string::npos)
      << r.out;
}

TEST(APIURL, RefusedBeforeAnythingElse) {
  const std::string https = " must use https (http is only allowed for localhost)";
  // `args` holds global flags placed before the command, `env` is the value of the variable, and
  // `err` quotes the URL exactly as given, blanks included. The cases with `--api-url` show that
  // the flag is judged in place of the variable, in both of its spellings.
  struct Case {
    std::vector<std::string> args;
    std::string env;
    std::string err;
  } cases[] = {
      {{}, "http://example.test", "API URL \"http://example.test\"" + https},
      {{}, "ftp://host", "invalid API URL \"ftp://host\""},
      {{}, "https://host/?x=1", "invalid API URL \"https://host/?x=1\""},
      {{}, "  http://example.test/ ", "API URL \"  http://example.test/ \"" + https},
      {{"--api-url", "https://"}, "https://fine.example", "invalid API URL \"https://\""},
      {{"--api-url=http://10.1.1.1"}, "", "API URL \"http://10.1.1.1\"" + https},
  };
  for (const auto& k : cases) {
    e2e::Options o;
    o.env = {"BUDGORA_API_URL=" + k.env, "BUDGORA_CLI_CREDENTIAL_STORE=file"};
    std::vector<std::string> args = k.args;
    for (const char* a : {"--json", "api", "GET", "me"}) args.push_back(a);
    // No login is set up here. Code 2 instead of 3 shows that the URL is checked before the login
    // is looked for.
    auto r = e2e::run(args, o);
    EXPECT_EQ(r.code, 2) << k.err;
    // The line folds runs of white space; the document keeps the text whole.
    EXPECT_EQ(r.err, "budgora: " + output::OneLine(k.err) + "\n");
    EXPECT_EQ(r.out,
              "{\n  \"error\": {\n    \"code\": \"usage\",\n    \"exit_code\": 2,\n    "
              "\"hint\": \"\",\n    \"message\": " +
                  output::toJSON(jsonx::Value(k.err)) + "\n  },\n  \"ok\": false\n}\n");
  }
}

TEST_F(API, URLNormalisedAndTheFlagWins) {
  // Trailing slashes and white space go; the path stays.
  auto r = run({"api", "GET", "me"}, {"BUDGORA_API_URL=  " + base_ + "//  "});
  EXPECT_EQ(r.code, 0) << r.err;
  auto b = run({"api", "GET", "me"}, {"BUDGORA_API_URL=" + base_ + "/base//"});
  EXPECT_EQ(b.code, 1) << b.err;  // the sandbox has nothing there
  // The base path is kept in front of /api/v1, and its two trailing slashes are gone.
  EXPECT_EQ(sb_->requests("GET", "/base/api/v1/me").size(), 1u);
  // --api-url wins over a bad BUDGORA_API_URL.
  auto f = run({"--api-url", base_, "api", "GET", "me"}, {"BUDGORA_API_URL=ftp://nope"});
  EXPECT_EQ(f.code, 0) << f.err;
  // The first run and the one with the flag make two. The request under /base has another path and
  // is not counted.
  EXPECT_EQ(sb_->requests("GET", "/api/v1/me").size(), 2u);
}

TEST_F(API, ColouredAnswerOnATerminal) {
  answer("GET", "/api/v1/me", 200, R"({"a":[1,true,null],"b":"x"})");
  testpty::Options o;
  o.argv = {e2e::binary(), "api", "GET", "me"};
  // The variables of the machine running the test could change whether colour is used, so the
  // child gets only those listed here.
  o.inheritEnv = false;
  o.env = e2e::baseEnv(config_.path().string(), config_.path().string());
  o.env.push_back("TERM=xterm-256color");
  for (const auto& e : opts().env) o.env.push_back(e);
  auto r = testpty::Run(o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  // Colour is forced on here, so the expected text does not depend on where the test itself runs.
  // `JSON` returns the text, and the sink is there only because a `Term` needs a stream.
  ui::Term styled = ui::NewWithColor(sink, true);
  std::string want = styled.JSON(R"({"a":[1,true,null],"b":"x"})") + "\n";
  // Guards the next check: if the styling produced no escape sequences, plain output would match
  // as well.
  EXPECT_NE(want.find("\x1b["), std::string::npos);
  EXPECT_NE(r->output.find(want), std::string::npos) << r->output;
}

TEST_F(API, DebugLineForEachRefresh) {
  // The last argument limits this answer to one use. The first request gets the 401, the token is
  // refreshed, and the retry gets the sandbox's normal answer, so the command ends well.
  answer("GET", "/api/v1/me", 401, R"({"error":{"code":"UNAUTHORIZED","message":"old"}})", {}, {},
         1);
  auto r = run({"api", "GET", "me"}, {"BUDGORA_CLI_DEBUG=1"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string err = errLines(r.err);
  // The process id differs on each run, so only the text on either side of it is compared.
  EXPECT_TRUE(err.starts_with("debug: access token refreshed (pid ")) << err;
  EXPECT_TRUE(err.ends_with(")\n")) << err;
  EXPECT_EQ(sb_->requests("POST", "/api/v1/oauth/token").size(), 1u);
  // Without the variable the refresh is silent.
  answer("GET", "/api/v1/me", 401, R"({"error":{"code":"UNAUTHORIZED","message":"old"}})", {}, {},
         1);
  auto q = run({"api", "GET", "me"});
  ASSERT_EQ(q.code, 0) << q.err;
  EXPECT_EQ(errLines(q.err), "");
}

// An answer past the read limit is a failure in every command, never its
// first 64 MiB printed as if it were the whole answer.
TEST_F(API, AnswerLargerThanTheLimitFails) {
  std::string big = "{\"items\": [\"";
  // The filler alone is 67108864 + 100 bytes, so the answer passes the limit whatever the wrapping
  // adds. The document is valid JSON, which leaves its size as the only reason to fail.
  big.append((size_t{64} << 20) + 100, 'x');
  big += "\"]}";
  answer("GET", "/api/v1/me", 200, big);
  const std::string msg =
      "budgora: the server's answer was larger than 64 MiB; stopped reading it\n";
  // `api` prints answers as they come and `whoami` reads values out of them, so both ways of using
  // an answer are covered.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"api", "GET", "me"}, {"whoami"}}) {
    auto r = run(args);
    EXPECT_EQ(r.code, 5) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(errLines(r.err), msg) << args[0];
  }
}

// The three requests of whoami share one login. When its refresh is refused,
// the one that tried reports the disconnection and removes the login; the
// others must say the same, not "not logged in", whichever of them ran first.
TEST_F(API, ARefusedLoginReadsTheSameEveryTime) {
  // Which request gets to the refresh first can differ from run to run, so one pass could succeed
  // by luck.
  for (int trial = 0; trial < 8; ++trial) {
    // A lifetime of zero makes the access token expired from the start, so a refresh is needed,
    // and the replaced refresh token makes the sandbox refuse it.
    sandbox::IssuedTokens stale = tokens_;
    stale.expiresIn = 0;
    stale.refreshToken = "refused-" + std::to_string(trial);
    // The login is written again in each round because the refusal removes it. Without this the
    // second round would start with no login and read "not logged in".
    apptest::writeLogin(config_.path(), base_, stale);
    // A slow token answer lets every request queue behind the refresh.
    answer("POST", "/api/v1/oauth/token", 0, "", {}, std::chrono::milliseconds(100), 1);
    auto r = run({"whoami"});
    EXPECT_EQ(r.code, 3) << trial;
    EXPECT_EQ(errLines(r.err),
              "budgora: the Budgora connection was disconnected or has expired; run `budgora "
              "login`\n")
        << trial;
  }
}
