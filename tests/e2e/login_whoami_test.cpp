// `whoami` as a process against the sandbox: the setup check that people and
// agents run first, in its text, colour and JSON forms, and when parts of the
// service do not answer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "e2e/app_support.h"
#include "jsonx/jsonx.h"
#include "output/output.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using apptest::errLines;

namespace {

// Builds the expected output from the fixture's own address and tokens and from the service's
// answers, so nothing that differs between sandboxes is written into the tests.
class Whoami : public apptest::SignedIn {
 protected:
  // The service's own answer, as the program received it.
  jsonx::Value direct(const std::string& path) const {
    // Bypasses the program but goes through the sandbox like any other request, so it appears in
    // the request log too. A test that counts requests must copy the log before calling this.
    httplib::Client cli(base_);
    auto r = cli.Get("/api/v1/" + path,
                     httplib::Headers{{"Authorization", "Bearer " + tokens_.accessToken}});
    // A failed connection gives an empty result, hence the test of `r` before its status and again
    // before its body. The failure is recorded and the test goes on.
    EXPECT_TRUE(r && r->status == 200);
    auto v = jsonx::Decode(r ? r->body : "");
    return v ? *v : jsonx::Value();
  }
  // Repeats the program's file naming, keyed by the API address; the text and JSON tests compare
  // it in full, path included.
  std::string storeName() const {
    return "file (" +
           (config_.path() / ("credentials-" + store::safeName(store::Account(base_)) + ".json"))
               .string() +
           ")";
  }
  // The plain text with the variable lines filled in.
  std::string plain(const std::string& email, const std::string& connection,
                    const std::string& tools) const {
    // `connection` is a whole line with its own line break, or empty when the program prints no
    // such line; the other arguments are bare values. Labels are padded to 18 columns.
    return "Email:            " + email + "\nMain currency:    EUR\n" + connection +
           "Assistant tools:  " + tools + "\nAPI URL:          " + base_ +
           "\nCredential store: " + storeName() +
           "\nAuto update:      off: BUDGORA_NO_AUTO_UPDATE\n";
  }
};

}  // namespace

TEST_F(Whoami, PlainTextAndTheThreeRequests) {
  auto r = run({"whoami"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  // Copied before `direct` below adds a request of its own, which would make the count four.
  auto seen = sb_->requests();
  jsonx::Value conns = direct("me/connections");
  const std::string created = jsonx::Str(jsonx::List(conns, "items").at(0), "createdAt");
  EXPECT_EQ(r.out, plain("demo@budgora.test",
                         "Connection:       Budgora CLI (connected " + created + ")\n",
                         "8 of 9 available"));
  ASSERT_EQ(seen.size(), 3u);
  for (const char* path : {"/api/v1/me", "/api/v1/me/connections", "/api/v1/chat/tools"}) {
    // Looked up by path, not position: the program sends the three at the same time, so their
    // order of arrival is not fixed.
    auto it = std::ranges::find_if(seen, [&](const auto& q) { return q.path == path; });
    ASSERT_NE(it, seen.end()) << path;
    EXPECT_EQ(it->method, "GET");
    EXPECT_EQ(it->header("Authorization"), "Bearer " + tokens_.accessToken);
  }
}

TEST_F(Whoami, JSONDocument) {
  auto r = run({"whoami", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Asked after the program has finished, so its `lastUsedAt` may already be later than the one
  // the program printed.
  jsonx::Value conn = jsonx::List(direct("me/connections"), "items").at(0);
  const std::string expected =
      "{\n"
      "  \"api_url\": \"" +
      base_ +
      "\",\n"
      "  \"auto_update\": \"off: BUDGORA_NO_AUTO_UPDATE\",\n"
      "  \"connection\": {\n"
      "    \"app_name\": \"Budgora CLI\",\n"
      "    \"created_at\": \"" +
      jsonx::Str(conn, "createdAt") +
      "\",\n"
      "    \"id\": \"" +
      tokens_.connectionId +
      "\",\n"
      "    \"last_used_at\": \"" +
      jsonx::Str(conn, "lastUsedAt") +
      "\"\n"
      "  },\n"
      "  \"credential_store\": \"" +
      storeName() +
      "\",\n"
      "  \"email\": \"demo@budgora.test\",\n"
      "  \"main_currency\": \"EUR\",\n"
      "  \"name\": \"Demo User\",\n"
      "  \"tools_available\": 8,\n"
      "  \"tools_total\": 9,\n"
      "  \"user_id\": \"8d0f5a52-3c1e-4b7a-9a64-2f1d5e0c7b31\"\n"
      "}\n";
  // lastUsedAt moves with every request: compare the shape, then the values.
  auto got = jsonx::Decode(r.out);
  ASSERT_TRUE(got) << r.out;
  auto want = jsonx::Decode(expected);
  ASSERT_TRUE(want);
  // Copies, because the member erased from them is still needed in `got` for the last check.
  jsonx::Value g = *got, w = *want;
  g.asObject()->find("connection")->asObject()->erase("last_used_at");
  w.asObject()->find("connection")->asObject()->erase("last_used_at");
  // Both sides are written out again by the same encoder, so this compares members and values, not
  // the layout of the program's text.
  EXPECT_EQ(output::toJSON(g), output::toJSON(w)) << r.out;
  // The value cannot be predicted, so its type is what gets checked.
  EXPECT_TRUE(jsonx::Get(*got, "connection", "last_used_at").isString()) << r.out;
}

TEST_F(Whoami, ServiceValuesArePassedThroughAsSent) {
  // Times in the database form, a number, several connections of which the
  // last current one counts, and an account without e-mail or name.
  answer("GET", "/api/v1/me/connections", 200,
         R"({"items": [
               {"id": "c1", "appName": "Old CLI", "createdAt": "2025-01-01T00:00:00Z",
                "lastUsedAt": null, "current": true},
               {"id": "c2", "appName": "Budgora CLI", "createdAt": "2026-03-04 05:06:07",
                "lastUsedAt": 1767225600, "current": true},
               {"id": "c3", "appName": "Phone", "createdAt": "2026-01-01T00:00:00Z",
                "lastUsedAt": "2026-01-02T00:00:00Z", "current": false}]})");
  // `name` is missing and `email` is null; both must come out as null. The numeric id is there to
  // show that `user_id` becomes text.
  answer("GET", "/api/v1/me", 200, R"({"user": {"id": 42, "email": null, "mainCurrency": "BRL"}})");

  auto j = run({"whoami", "--json"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  // c1 and c2 are both current and the later one wins; c3 comes last but is not current. The time
  // with a space and the numeric one appear unchanged.
  EXPECT_EQ(output::toJSON(jsonx::Get(*doc, "connection")),
            "{\n  \"app_name\": \"Budgora CLI\",\n  \"created_at\": \"2026-03-04 05:06:07\",\n"
            "  \"id\": \"c2\",\n  \"last_used_at\": 1767225600\n}");
  EXPECT_TRUE(jsonx::Get(*doc, "email").isNull());
  EXPECT_TRUE(jsonx::Get(*doc, "name").isNull());
  // The number 42 turns into the string "42", unlike `last_used_at` above, which stays a number.
  EXPECT_EQ(jsonx::Get(*doc, "user_id"), jsonx::Value("42"));
  EXPECT_EQ(jsonx::Get(*doc, "main_currency"), jsonx::Value("BRL"));

  auto t = run({"whoami"});
  ASSERT_EQ(t.code, 0) << t.err;
  // A null e-mail is shown as a dash in the text form, so the line keeps its place.
  EXPECT_TRUE(
      t.out.starts_with("Email:            —\nMain currency:    BRL\n"
                        "Connection:       Budgora CLI (connected 2026-03-04 05:06:07)\n"))
      << t.out;
}

TEST_F(Whoami, ToolsThatDoNotAnswerLeaveTheirMembersNull) {
  answer("GET", "/api/v1/chat/tools", 503, R"({"error":{"code":"DOWN","message":"busy"}})");
  auto j = run({"whoami", "--json"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  const jsonx::Object* o = doc->asObject();
  ASSERT_NE(o, nullptr);
  // Looks for the keys themselves: a script reading the document must find the members present
  // with null, not left out.
  ASSERT_TRUE(o->contains("tools_available"));
  ASSERT_TRUE(o->contains("tools_total"));
  EXPECT_TRUE(jsonx::Get(*doc, "tools_available").isNull());
  EXPECT_TRUE(jsonx::Get(*doc, "tools_total").isNull());
  EXPECT_EQ(jsonx::Str(*doc, "email"), "demo@budgora.test");

  // And without connections too: no connection line.
  answer("GET", "/api/v1/me/connections", 500);
  // The 503 for the tools is still in force, so this run lacks both answers and must still exit 0,
  // because `/api/v1/me` answers.
  auto t = run({"whoami"});
  ASSERT_EQ(t.code, 0) << t.err;
  EXPECT_EQ(t.out, plain("demo@budgora.test", "", "unknown (the server did not answer)"));
  auto j2 = run({"whoami", "--json"});
  ASSERT_EQ(j2.code, 0) << j2.err;
  EXPECT_NE(j2.out.find("\"connection\": null,"), std::string::npos) << j2.out;
}

TEST_F(Whoami, FailuresOfTheAccount) {
  // `code` is the exit code expected of both the text and the JSON run; message and hint are
  // compared whole.
  struct Case {
    const char* name;
    int status;  // 0: no stored login
    int code;
    std::string message, hint;
  } cases[] = {
      {"me fails", 500, 5, "the server answered HTTP 500", "retry later"},
      {"no login", 0, 3, "not logged in; run `budgora login`",
       "a person runs `budgora login`; do not retry in a loop"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Removes the 500 set by the case before; otherwise it would still be in force for the next
    // one.
    sb_->clearFaults();
    sb_->clearLog();
    if (k.status == 0) {
      // Not undone afterwards, so this case has to stay last: one placed after it would run
      // without a login.
      ASSERT_TRUE(apptest::fileStore(config_.path(), base_)->Delete());
    } else {
      answer("GET", "/api/v1/me", k.status);
    }
    auto t = run({"whoami"});
    EXPECT_EQ(t.code, k.code) << t.err;
    // The text form carries the message alone; the hint is checked in the JSON document below.
    EXPECT_EQ(errLines(t.err), "budgora: " + k.message + "\n");
    EXPECT_EQ(t.out, "");
    auto j = run({"whoami", "--json"});
    EXPECT_EQ(j.code, k.code) << j.err;
    auto doc = jsonx::Decode(j.out);
    ASSERT_TRUE(doc) << j.out;
    EXPECT_EQ(jsonx::Str(*doc, "error", "message"), k.message);
    EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), k.hint);
    // Without a login nothing is asked of the service.
    if (k.status == 0) {
      // The log was cleared at the start of the round, so this covers the text run and the JSON
      // run together.
      EXPECT_TRUE(sb_->requests().empty());
    }
  }
}

TEST_F(Whoami, TheThreeRequestsRunAtTheSameTime) {
  // Each answer waits; sent one after another, they could never all be
  // waiting at once.
  for (const char* path : {"/api/v1/me", "/api/v1/me/connections", "/api/v1/chat/tools"})
    answer("GET", path, 0, "", {}, std::chrono::seconds(3));
  // Started without waiting for its end, so the test can watch the sandbox's log while the program
  // is still running.
  auto p = e2e::Process::Start({"whoami", "--json"}, opts());
  ASSERT_TRUE(p) << p.error();
  bool together = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Stops as soon as the three are seen together. The 30 seconds bound the wait when that never
  // happens, and the check after the loop then fails.
  while (!together && std::chrono::steady_clock::now() < end) {
    int waiting = 0;
    for (const auto& q : sb_->requests())
      if (q.status == 0) ++waiting;
    // A request whose logged status is still 0 counts as waiting. Sent in turn, the count would
    // stay at 1 at most, since each would wait for the answer before it.
    together = waiting == 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(together);
  auto r = p->Wait();
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Whoami, ColourBoxOnATerminal) {
  static e2e::TempDir home("budgora-e2e-home");
  testpty::Options o;
  o.argv = {e2e::binary(), "whoami"};
  // The test runner's own environment stays out, so its terminal or colour settings cannot change
  // the output; what the program needs is added below.
  o.inheritEnv = false;
  o.env = e2e::baseEnv(home.path().string(), config_.path().string());
  // Adds the fixture's settings, so that the program finds the same sandbox and stored login as
  // under `run`.
  for (const auto& e : opts().env) o.env.push_back(e);
  o.env.push_back("TERM=xterm-256color");
  o.cols = 100;
  auto r = testpty::Run(o);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;

  std::ostringstream sink;
  // Renders the expected box with the program's own `ui` code and colour forced on, since a string
  // stream is no terminal.
  ui::Term t = ui::NewWithColor(sink, true);
  auto row = [&](std::string_view label, const std::string& value) {
    return ui::Pad(t.Dim(label), 12) + value;
  };
  const std::string box =
      t.Box("Budgora account", {row("Email", t.Bold("demo@budgora.test")), row("Currency", "EUR"),
                                row("Connection", "Budgora CLI" + t.Dim(" · connected today ")),
                                row("Tools", "8 of 9 available"), row("Server", t.Dim(base_)),
                                row("Login in", t.Dim(storeName())),
                                row("Updates", t.Dim("off: BUDGORA_NO_AUTO_UPDATE"))});
  // Every line but the connection's (its time of day) is known exactly.
  std::istringstream want(box);
  // Each line is searched for by itself, so a missing one is named in the failure; the order of
  // the lines is not checked.
  std::string line;
  while (std::getline(want, line)) {
    if (line.find("Connection") != std::string::npos) continue;
    EXPECT_NE(r->output.find(line), std::string::npos) << "missing: " << line << "\n" << r->output;
  }
  // Cuts out the sequence that starts dimmed text: whatever `Dim("x")` puts before the x. `Dim`
  // around the whole phrase would also add the closing sequence after "today ", where the program
  // goes on with the time.
  const std::string dimmed = t.Dim("x").substr(0, t.Dim("x").find('x'));
  EXPECT_NE(r->output.find("Budgora CLI" + dimmed + " · connected today "), std::string::npos)
      << r->output;
}
