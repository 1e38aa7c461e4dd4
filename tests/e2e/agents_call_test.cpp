// `call` and `tools` as processes against the sandbox: the argument object
// merged from its sources, the result printed or saved, tool failures, and
// the catalogue as a list, a page and JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/ledger_support.h"

using namespace budgora;
using apptest::errLines;
using ledgertest::usageLine;

namespace {

// Runs `call` and `tools` and follows a tool call both ways: which arguments reach the sandbox,
// and where the result or the error comes out. The fixture's helpers put argument files into the
// test's home directory, read saved results back and extract the arguments of the latest call.
// Some tests let the sandbox answer by itself, others plan an answer first to get a result or a
// broken catalogue it would not give.
class Call : public ledgertest::Ledger {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed to the program.
  std::string file(const std::string& name, const std::string& text) {
    auto p = home_.path() / name;
    std::ofstream(p) << text;
    return p.string();
  }
  // Reads in binary mode so that the bytes compare exactly; a file that cannot be opened reads as
  // empty.
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }
  // The "args" the sandbox received in the last tool call, as sorted JSON.
  std::string sentArgs() {
    // The last request is taken because the log is not cleared between cases. The markers returned
    // for no request or an undecodable body cannot equal a JSON object, so a comparison fails and
    // shows which it was.
    auto seen = sb_->requests("POST", "/api/v1/chat/tools/call");
    if (seen.empty()) return "(none)";
    auto v = jsonx::DecodeExact(seen.back().body);
    return v ? output::toCompactJSON(jsonx::Get(*v, "args")) : "(bad)";
  }
};

}  // namespace

// Later sources win member by member: the file gives a=1 and b=2, the positional object makes b 3,
// and --arg makes a null. The merge is shallow, so nested={"y":2} replaces {"x":1} entirely. A
// value after --arg is taken as JSON if it parses and as text otherwise: 123 is a number, "123" in
// quotes a string, and 12abc a string. Numbers keep their digits, as 0.10 shows.
TEST_F(Call, ArgumentsMergeFileThenPositionalThenArg) {
  const std::string ab = file("ab.json", R"({"a":1,"b":2})");
  struct Case {
    std::vector<std::string> args;
    std::string stdinText, sent;
  } cases[] = {
      {{"--args-file", ab, R"({"b":3})", "--arg", "a=null"}, "", R"({"a":null,"b":3})"},
      {{"-"},
       R"( {"n": 0.10, "big": 123456789012345678901234567890} )",
       R"({"big":123456789012345678901234567890,"n":0.10})"},
      {{"--arg", "q=\"123\"", "--arg", "n=123", "--arg", "e=", "--arg", "w=two words"},
       "",
       R"({"e":"","n":123,"q":"123","w":"two words"})"},
      {{R"({"nested":{"x":1}})", "--arg", R"(nested={"y":2})", "--arg", "l=[\"a\"]"},
       "",
       R"({"l":["a"],"nested":{"y":2}})"},
      {{"--arg", "k=12abc", "--arg", "k=true"}, "", R"({"k":true})"},
  };
  for (const auto& k : cases) {
    e2e::Options o = opts();
    // Only the "-" case reads this; the others leave it empty.
    o.stdinBytes = k.stdinText;
    std::vector<std::string> args{"call", "list_categories"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    auto r = e2e::run(args, o);
    // The sandbox refuses the extra members; what was sent is what counts.
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(sentArgs(), k.sent);
  }
}

// The positional text must be exactly one JSON object: a second object or a stray brace after it
// is refused, and so are an array and null, though both are valid JSON. An --arg needs a key
// before its equals sign.
TEST_F(Call, BadArgumentSourcesSendNothing) {
  const std::string path = "budgora call";
  struct Case {
    std::vector<std::string> args;
    std::string msg;
  } cases[] = {
      {{"--arg", "novalue"}, "--arg \"novalue\" must be key=value"},
      {{"--arg", "=1"}, "--arg \"=1\" must be key=value"},
      {{R"({"a":1} {"b":2})"}, "the JSON arguments has trailing data after the JSON object"},
      {{R"({"a":1}})"}, "the JSON arguments has trailing data after the JSON object"},
      {{"[1]"}, "the JSON arguments must be a JSON object"},
      {{"null"}, "the JSON arguments must be a JSON object"},
      {{"--args-file", "/nonexistent/a.json"},
       "cannot read --args-file: open /nonexistent/a.json: "},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args{"call", "list_categories"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_TRUE(errLines(r.err).starts_with("budgora: " + k.msg)) << errLines(r.err);
  }
  // Checked once after the loop, as the log gathers the requests of every case.
  EXPECT_TRUE(sb_->requests().empty());
}

TEST_F(Call, ResultOnStdoutOrSavedToAFile) {
  auto r = run(
      {"call", "add_expense",
       R"({"amount":"12.50","description":"Coffee","category_id":null,"occurred_on":"2026-11-03","currency":null})"});
  ASSERT_EQ(r.code, 0) << r.err;
  // What is printed is the tool's own result, without the envelope the service wraps around it.
  auto v = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(v) << r.out;
  EXPECT_EQ(jsonx::Str(*v, "expense", "amount"), "12.50");
  EXPECT_EQ(jsonx::Str(jsonx::List(sb_->ledger(), "batches")[0], "actor"), "ai");

  // A result that is a string is printed as bare text, without quotes and with a newline added.
  answer("POST", "/api/v1/chat/tools/call", 200,
         R"({"ok":true,"name":"t","result":"hello","summary":"said hello","duration_ms":3})");
  auto text = run({"call", "t"});
  EXPECT_EQ(text.out, "hello\n");
  const std::string out = (home_.path() / "out.txt").string();
  // With -o the result goes to the file, which leaves stdout free for a JSON report about the
  // saving. "hello" and its newline make the 6 bytes reported.
  auto saved = run({"--json", "call", "t", "-o", out});
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(read(out), "hello\n");
  auto doc = jsonx::DecodeExact(saved.out);
  ASSERT_TRUE(doc) << saved.out;
  EXPECT_EQ(jsonx::Str(*doc, "bytes"), "6");
  EXPECT_EQ(jsonx::Str(*doc, "summary"), "said hello");
}

// Without --json the failure is told on stderr and stdout stays empty; with --json the error is a
// document on stdout, so a script can read its code.
TEST_F(Call, AToolFailureIsExitOneWithItsMessage) {
  auto r = run({"call", "read_attachment", R"({"attachment_id":"f1"})"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(errLines(r.err),
            "budgora: read_attachment failed: read_attachment is not available here (it needs "
            "chat_attachment)\n");
  EXPECT_EQ(r.out, "");
  auto j = run({"--json", "call", "start_statement_import", R"({"account_id":null,"lines":[]})"});
  EXPECT_EQ(j.code, 1);
  auto v = jsonx::DecodeExact(j.out);
  ASSERT_TRUE(v) << j.out;
  EXPECT_EQ(jsonx::Str(*v, "error", "code"), "NEEDS_CHAT");
}

TEST_F(Call, ToolsListPageAndJSON) {
  auto list = run({"tools"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("add_expense             available    Record one expense.\n"),
            std::string::npos)
      << list.out;
  // Tools that cannot be used are listed too and marked as such, not hidden.
  EXPECT_NE(list.out.find("read_attachment         unavailable  "), std::string::npos);

  auto page = run({"tools", "list_expenses"});
  ASSERT_EQ(page.code, 0) << page.err;
  EXPECT_TRUE(
      page.out.starts_with("list_expenses (available: true)\n\nList expenses, newest "
                           "first, filtered by month, category or text.\n\nInput "
                           "schema:\n{\n  \"type\": \"object\",\n  \"properties\": {\n    "
                           "\"month\""))
      << page.out;

  auto j = run({"--json", "tools", "add_expense"});
  ASSERT_EQ(j.code, 0) << j.err;
  // "name" comes before "description", so the members are not sorted by the writer. The search
  // below looks for "description" followed by a brace to find the schema property and not the
  // tool's own description, which is a string.
  EXPECT_TRUE(j.out.starts_with("{\n  \"name\": \"add_expense\",\n  \"description\": "));
  // The schema keeps the service's order of properties.
  EXPECT_LT(j.out.find("\"amount\""), j.out.find("\"description\": {"));
  EXPECT_TRUE(jsonx::DecodeExact(j.out)) << j.out;

  // An unknown name is the user's mistake and ends with 2, while a catalogue that cannot be
  // decoded, planned next, is the service's and ends with 5, even though its status is 200.
  auto none = run({"tools", "nosuch"});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(
      errLines(none.err),
      usageLine("budgora tools", "no tool named \"nosuch\"; run `budgora tools` for the list"));

  answer("GET", "/api/v1/chat/tools", 200, "not json");
  auto bad = run({"tools"});
  EXPECT_EQ(bad.code, 5) << bad.err;
  EXPECT_TRUE(errLines(bad.err).starts_with("budgora: unreadable tool list: ")) << bad.err;
}
