// The pure parts of tools, call and batch: schema type names and the
// parameter digest, the plain and colour tool lists, value parsing, and the
// batch input reader; then tools and call in-process, from the command line
// to the request and from the answer to the text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cmd/agents/agents.h"
#include "cmd/agents/batch.h"
#include "cmd/agents/batch_run.h"
#include "output/output.h"
#include "unit/inprocess.h"
#include "unit/printing.h"

using namespace budgora;
using namespace budgora::cmd::agents;

namespace {

// A bad text fails the test with its source shown, but the helper carries on with an empty value
// or schema: ASSERT cannot be used in a function that returns a value, and dereferencing an empty
// result must not happen.
Schema schemaOf(std::string_view text) {
  auto v = jsonx::DecodeExact(text);
  EXPECT_TRUE(v) << text;
  auto s = decodeSchema(v ? *v : jsonx::Value());
  EXPECT_TRUE(s) << text;
  return s ? *s : Schema{};
}

// The text is appended to `out`; `sink` only backs the colourless Term. The four blanks passed
// here are the left margin seen in the expected texts.
std::string digest(std::string_view text) {
  std::ostringstream sink;
  ui::Term plain = ui::NewWithColor(sink, false);
  std::string out;
  writeParams(out, plain, schemaOf(text), "    ", 80, 0);
  return out;
}

}  // namespace

// Variants win over "type", as the last row shows. Null moves to the end wherever it was listed,
// repeated names collapse into one, and a $ref gives the last segment of its path. A schema with
// nothing but an enum has no type to name, so it is "any".
TEST(SchemaTypeName, FromTypesRefsAndVariants) {
  struct Case {
    const char* schema;
    const char* name;
  } cases[] = {
      {R"({"type":"string"})", "string"},
      {R"({"type":["string","null"]})", "string or null"},
      {R"({"type":"array","items":{"type":"integer"}})", "array of integer"},
      {R"({"type":"array"})", "array"},
      {R"({"$ref":"#/$defs/Money"})", "Money"},
      {R"({"anyOf":[{"$ref":"#/$defs/Money"},{"type":"null"}]})", "Money or null"},
      {R"({"anyOf":[{"type":"null"},{"type":"string"}]})", "string or null"},
      {R"({"anyOf":[{"type":"number"},{"type":"string"},{"type":"number"}]})", "number or string"},
      {R"({"oneOf":[{"type":"array","items":{"anyOf":[{"type":"string"},{"type":"null"}]}}]})",
       "array of string or null"},
      {R"({"enum":["a","b"]})", "any"},
      {R"({"type":"object","anyOf":[{"type":"string"}]})", "string"},
  };
  for (const auto& k : cases) EXPECT_EQ(typeName(schemaOf(k.schema)), k.name) << k.schema;
}

// Properties keep the order of the text, z before a. "required" counts per level: the outer list
// names x, but the x inside `a` is governed by its own empty list and is not marked. Null is left
// out of the "one of" line because the type already says "or null"; an empty enum and a null
// default print nothing. Enum texts are shown bare, a default as JSON, hence a against "a".
TEST(SchemaDigest, RequiredEnumDefaultsAndNesting) {
  EXPECT_EQ(digest(R"({"properties":{
      "z": {"type":"string","description":"Last letter."},
      "a": {"type":"object","properties":{"x":{"type":"integer"}},"required":[]},
      "kind": {"anyOf":[{"type":"null"},{"enum":[1,"a",null,true]}],"default":"a"},
      "n": {"type":"integer","default":50,"enum":[]},
      "none": {"type":"string","default":null}
    },"required":["z","x"]})"),
            "    z  string  required\n"
            "        Last letter.\n"
            "    a  object\n"
            "        x  integer\n"
            "    kind  any or null\n"
            "        one of: 1, a, true\n"
            "        default: \"a\"\n"
            "    n  integer\n"
            "        default: 50\n"
            "    none  string\n");
}

// l0 to l3 are the four levels; l4 would be the fifth, so the note takes its place at the indent
// it would have had. The fields of an array's items nest under the array just as those of an
// object do.
TEST(SchemaDigest, FourLevelsThenANote) {
  EXPECT_EQ(digest(R"({"properties":{"l0":{"type":"array","items":{"properties":{
      "l1":{"properties":{"l2":{"properties":{"l3":{"properties":{"l4":{"type":"string"}}}}}}}}}}}})"),
            "    l0  array of any\n"
            "        l1  any\n"
            "            l2  any\n"
            "                l3  any\n"
            "                    (more fields: see --json)\n");
}

TEST(SchemaDecode, AMemberOfTheWrongKindFailsTheWhole) {
  for (const char* bad : {R"({"properties":[]})", R"({"description":1})",
                          R"({"properties":{"a":{"required":[1]}}})", R"({"anyOf":{}})", "true"}) {
    // Each text is valid JSON, so this check keeps a broken fixture apart from the refusal under
    // test.
    auto v = jsonx::DecodeExact(bad);
    ASSERT_TRUE(v);
    EXPECT_FALSE(decodeSchema(*v)) << bad;
  }
}

TEST(ToolLists, PlainColumnsAndColourRows) {
  // The second name is longer than the 28-wide column of the drawn list and sets the column width
  // of the plain one. The descriptions cover both ways of shortening: at the end of the first
  // sentence and at the first line feed.
  std::vector<Tool> tools{
      {"short", "Does one thing. And more.", "{}", nullptr, true},
      {std::string(30, 'x'), "A long name\nsecond line", "{}", nullptr, false},
  };
  // Names are padded to the longest, 30 here, and the status to the 11 characters of
  // "unavailable", with two blanks after each column.
  EXPECT_EQ(plainToolList(tools), "short                           available    Does one thing.\n" +
                                      std::string(30, 'x') + "  unavailable  A long name\n");
  // The drawn list is made with a colourless Term, so marks and spacing can be compared without
  // escape codes in between.
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, false);
  std::string list = toolList(t, tools);
  // The 28-wide name column keeps the short name on one line; the long one takes two.
  EXPECT_NE(list.find("  ✓ short" + std::string(23, ' ') + "   Does one thing.\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("  ✗ " + std::string(30, 'x') + "\n      A long name\n"), std::string::npos)
      << list;
  // The heading counts the unavailable tool too.
  EXPECT_TRUE(list.starts_with("\n  2 Budgora assistant tools\n\n")) << list;
}

// Anything that is not exactly one JSON value becomes a string, so no text is refused: 12abc, "1
// 2" and the empty text all end up quoted. Numbers keep their digits, 0.10 and not 0.1, and to
// pass 123 as text the quotes have to be part of the argument.
TEST(ParseValue, JSONWhenItIsExactlyOneValue) {
  struct Case {
    const char* text;
    const char* json;
  } cases[] = {
      {"123", "123"},         {"0.10", "0.10"},
      {"true", "true"},       {"null", "null"},
      {"[\"a\"]", "[\"a\"]"}, {"\"123\"", "\"123\""},
      {"12abc", "\"12abc\""}, {"two words", "\"two words\""},
      {"", "\"\""},           {"1 2", "\"1 2\""},
  };
  for (const auto& k : cases)
    EXPECT_EQ(output::toCompactJSON(parseValue(k.text)), k.json) << k.text;
}

TEST(ReadBatch, IdsPositionsAndLineNumbers) {
  auto ops = readBatch(
      "\n{\"tool\":\"a\"}\n\n  {\"ID\":\"x\",\"Api\":\" get   /me  \"}\n{\"api\":\"POST "
      "e\",\"body\":{\"b\": 0.10}}\n");
  ASSERT_TRUE(ops) << ops.error();
  ASSERT_EQ(ops->size(), 3u);
  EXPECT_EQ((*ops)[0].id, "1");
  // Without "args" an operation still carries an empty object, not null.
  EXPECT_EQ(output::toCompactJSON((*ops)[0].args), "{}");
  EXPECT_EQ((*ops)[1].id, "x");
  // Keys match whatever their case ("ID", "Api"), and the api text is split at runs of blanks,
  // with the method put in capitals.
  EXPECT_EQ((*ops)[1].method, "GET");
  EXPECT_EQ((*ops)[1].path, "/me");
  EXPECT_EQ((*ops)[2].id, "3");
  // The body keeps the bytes of the input line; the blank after the colon would not survive a
  // compact re-encoding.
  EXPECT_EQ((*ops)[2].body.value_or(""), "{\"b\": 0.10}");

  auto bad = readBatch("{\"tool\":\"a\"}\n\n{\"tool\":1}\n");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("batch line 3 is not a JSON object: ")) << bad.error();
}

// Successes do not count when the codes are compared, so ok, 4, 4 gives 4. With 3, 5, 3 the last
// failure matches the first again, but the mismatch in between has already settled the code at 1.
// A failure that brings exit code 0 ends as 1, or the batch would look like a success to the
// shell.
TEST(BatchReport, SharedCodeOrOne) {
  auto failed = [](int code) {
    auto v =
        jsonx::DecodeExact(R"({"ok":false,"error":{"exit_code":)" + std::to_string(code) + "}}");
    return *v;
  };
  jsonx::Value ok = *jsonx::DecodeExact(R"({"ok":true})");
  EXPECT_EQ(report({ok, failed(4), failed(4)}).code, 4);
  EXPECT_EQ(report({failed(3), failed(5)}).code, 1);
  EXPECT_EQ(report({failed(3), failed(5), failed(3)}).code, 1);
  EXPECT_EQ(report({ok, failed(0)}).code, 1);
  // "ok" has to be the JSON value true; the text "true" counts as a failure.
  EXPECT_EQ(report({ok, *jsonx::DecodeExact(R"({"ok":"true"})")}).failed, 1);
  EXPECT_EQ(report({ok}).failed, 0);
}

// ---- The commands in-process: each command line's requests and text ----

namespace budgora::cmd {
namespace {

// The first half is the method and path a request is matched by, the second the body it gets back.
// z stands before a, against the alphabet, so that a test can tell kept order from sorted order,
// and the two-sentence description shows where the list cuts.
const std::pair<std::string, std::string> kCatalogue = {"GET chat/tools",
                                                        R"({"tools": [
      {"name": "list_things", "description": "Lists things. Then more.",
       "input_schema": {"type": "object", "properties": {"z": {"type": "string"},
                        "a": {"type": ["integer", "null"]}}, "required": ["z"]},
       "requires": null, "available": true},
      {"name": "gone", "description": "Not here.", "input_schema": {}, "requires": "pro",
       "available": false}]})"};

// One command line, the answers it can get, and what it must send, print and return. A request in
// `sent` is its method and path, followed by the body as compact JSON if it has one; an empty list
// means that nothing may go out.
struct CommandCase {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> routes;
  std::vector<std::string> sent;
  int code;
  // Compared in full, so an empty text demands that stdout stays empty.
  std::string out;
  std::string err = {};  // a part of stderr; none when empty
};

// Each case has an InProcess of its own, so no output or request carries over to the next. stdout
// and the requests must match exactly, while stderr is only searched for a part; a case that gives
// no `err` leaves stderr unchecked.
void runCases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = k.routes;
    // The run has to come first, since it fills the requests, stdout and stderr that the checks
    // after it read.
    EXPECT_EQ(p.run(k.args), k.code) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
    EXPECT_EQ(p.out, k.out);
    if (!k.err.empty()) {
      EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    }
  }
}

// A tool is looked up by name in the fetched catalogue, so even an unknown name costs one request
// before it exits with 2. One tool printed with --json keeps the service's member order, name
// first, while the whole catalogue comes out sorted by member name, "available" first. In both,
// numbers keep their digits.
TEST(ToolsCommand, CatalogueAndOneTool) {
  runCases({
      {{"tools"},
       {kCatalogue},
       {"GET chat/tools"},
       0,
       "list_things  available    Lists things.\n"
       "gone         unavailable  Not here.\n"},
      // The schema keeps the service's order of properties (z before a).
      {{"tools", "list_things"},
       {kCatalogue},
       {"GET chat/tools"},
       0,
       "list_things (available: true)\n\nLists things. Then more.\n\nInput schema:\n"
       "{\n  \"type\": \"object\",\n  \"properties\": {\n    \"z\": {\n      \"type\": "
       "\"string\"\n    },\n    \"a\": {\n      \"type\": [\n        \"integer\",\n        "
       "\"null\"\n      ]\n    }\n  },\n  \"required\": [\n    \"z\"\n  ]\n}\n"},
      {{"tools", "gone", "--json"},
       {kCatalogue},
       {"GET chat/tools"},
       0,
       "{\n  \"name\": \"gone\",\n  \"description\": \"Not here.\",\n  \"input_schema\": {},\n"
       "  \"requires\": \"pro\",\n  \"available\": false\n}\n"},
      // The catalogue goes out as the service sent it, through the one writer.
      {{"tools", "--json"},
       {{"GET chat/tools", R"({"tools": [{"name": "a", "available": true, "n": 0.10}]})"}},
       {"GET chat/tools"},
       0,
       "{\n  \"tools\": [\n    {\n      \"available\": true,\n      \"n\": 0.10,\n      \"name\": "
       "\"a\"\n    }\n  ]\n}\n"},
      {{"tools", "missing"},
       {kCatalogue},
       {"GET chat/tools"},
       2,
       "",
       "no tool named \"missing\"; run `budgora tools` for the list"},
      // An answer that is not a catalogue is the server's fault.
      {{"tools"},
       {{"GET chat/tools", R"({"tools": {}})"}},
       {"GET chat/tools"},
       5,
       "",
       "budgora: unreadable tool list: \"tools\" is not a list\n"},
  });
}

TEST(CallCommand, ArgumentsMergeIntoOneRequestAndTheResultIsPrinted) {
  // Shared by most cases below. Without --json only "result" is printed; the other members show up
  // only in the --json case.
  const std::pair<std::string, std::string> ok = {
      "POST chat/tools/call",
      R"({"name": "list_things", "ok": true, "result": {"n": 2}, "summary": "2 things",
          "duration_ms": 7})"};
  // Values given with --arg are laid over the JSON argument: b starts as "x" and goes out as true,
  // and c is added. They are read as JSON where possible, so true and [1] are not sent as text.
  // Arguments that cannot be used end with 2 before any request, hence the empty `sent` lists of
  // the last four cases.
  runCases({
      {{"call", "list_things", R"({"a": 1, "b": "x"})", "--arg", "b=true", "--arg", "c=[1]"},
       {ok},
       {R"(POST chat/tools/call {"args":{"a":1,"b":true,"c":[1]},"chat_id":null,"name":"list_things"})"},
       0,
       "{\n  \"n\": 2\n}\n"},
      {{"call", "list_things", "--chat", "c-1"},
       {ok},
       {R"(POST chat/tools/call {"args":{},"chat_id":"c-1","name":"list_things"})"},
       0,
       "{\n  \"n\": 2\n}\n"},
      // A blank chat is no chat.
      {{"call", "list_things", "--chat", "  "},
       {ok},
       {R"(POST chat/tools/call {"args":{},"chat_id":null,"name":"list_things"})"},
       0,
       "{\n  \"n\": 2\n}\n"},
      {{"call", "list_things", "--json"},
       {ok},
       {R"(POST chat/tools/call {"args":{},"chat_id":null,"name":"list_things"})"},
       0,
       "{\n  \"duration_ms\": 7,\n  \"name\": \"list_things\",\n  \"ok\": true,\n  \"result\": "
       "{\n    \"n\": 2\n  },\n  \"summary\": \"2 things\"\n}\n"},
      // A text result goes out as its characters.
      {{"call", "say"},
       {{"POST chat/tools/call", R"({"name": "say", "ok": true, "result": "hi\nthere"})"}},
       {R"(POST chat/tools/call {"args":{},"chat_id":null,"name":"say"})"},
       0,
       "hi\nthere\n"},
      {{"call", "list_things", "[1]"}, {ok}, {}, 2, "", "must be a JSON object"},
      {{"call", "list_things", "--arg", "=1"}, {ok}, {}, 2, "", "must be key=value"},
      {{"call", "list_things", "--args-file", "/nonexistent/args.json"},
       {ok},
       {},
       2,
       "",
       "cannot read --args-file: open /nonexistent/args.json: No such file or directory"},
      {{"call", "list_things", "-"}, {ok}, {}, 2, "", "cannot read arguments from stdin: "},
  });
}

// A refusal arrives as an ordinary answer with "ok" false, and it is the command that turns it
// into exit code 1. The line on stderr gives the message with the hint in brackets, or the error's
// code where there is no message, as with "x". A cut result still counts as a success: the warning
// goes to stderr, so a pipe receives the result alone.
TEST(CallCommand, RefusalsAndCutResults) {
  const std::string refused =
      R"({"name": "add_thing", "ok": false, "result": null,
          "error": {"code": "bad_args", "message": "z is required", "hint": "send z"}})";
  runCases({
      {{"call", "add_thing"},
       {{"POST chat/tools/call", refused}},
       {R"(POST chat/tools/call {"args":{},"chat_id":null,"name":"add_thing"})"},
       1,
       "",
       "budgora: add_thing failed: z is required (send z)\n"},
      // With --json the refused answer is the output as well.
      {{"call", "add_thing", "--json"},
       {{"POST chat/tools/call", R"({"name": "add_thing", "ok": false, "error": {"code": "x"}})"}},
       {R"(POST chat/tools/call {"args":{},"chat_id":null,"name":"add_thing"})"},
       1,
       "{\n  \"error\": {\n    \"code\": \"x\"\n  },\n  \"name\": \"add_thing\",\n  \"ok\": "
       "false\n}\n",
       "budgora: add_thing failed: x\n"},
      {{"call", "list_things"},
       {{"POST chat/tools/call",
         R"({"name": "list_things", "ok": true, "result": [1],
             "truncation": {"hint": "narrow the month"}})"}},
       {R"(POST chat/tools/call {"args":{},"chat_id":null,"name":"list_things"})"},
       0,
       "[\n  1\n]\n",
       "budgora: warning: the result was cut: narrow the month\n"},
  });
}

// Both rounds expect the same file, because --json changes only the report on stdout. The 13 bytes
// are the three lines of the result with their line feeds: 2 + 9 + 2.
TEST(CallCommand, OutWritesTheResultAndSaysHowMuch) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path = ::testing::TempDir() + "call_out_" + std::to_string(::getpid());
  for (bool json : {false, true}) {
    SCOPED_TRACE(json);
    InProcess p;
    p.routes = {{"POST chat/tools/call",
                 R"({"name": "list_things", "ok": true, "result": {"n": 2}, "summary": "2"})"}};
    std::vector<std::string> args = {"call", "list_things", "--out", path};
    if (json) args.push_back("--json");
    ASSERT_EQ(p.run(args), 0) << p.err;
    std::ifstream in(path);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "{\n  \"n\": 2\n}\n");
    EXPECT_EQ(p.out, json ? "{\n  \"bytes\": 13,\n  \"name\": \"list_things\",\n  \"ok\": true,\n"
                            "  \"path\": \"" +
                                path + "\",\n  \"summary\": \"2\"\n}\n"
                          : "wrote 13 bytes to " + path + "\n");
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace budgora::cmd

namespace budgora::cmd {
namespace {

// Success is told only in colour and without --quiet. stdout has to stay empty in every row, and a
// failure returns an error that is already marked Silent, its line having been written to stderr.
TEST(BatchOutcome, TheClosingLineAndTheCodeTheFailuresShare) {
  struct Case {
    int failed, code;
    bool color, quiet;
    const char* err;  // a part of stderr; "" for nothing at all
    int exit;         // 0 for success
  } cases[] = {
      {0, 0, false, false, "", 0},
      {0, 0, true, false, "3 operations done", 0},
      {0, 0, true, true, "", 0},
      {2, 4, false, false, "budgora: 2 of 3 operations failed\n", 4},
      // A failure is told even with --quiet, since the exit code alone would not say which.
      {1, 1, false, true, "budgora: 1 of 3 operations failed\n", 1},
      {1, 5, true, false, "1 of 3 operations failed", 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.err);
    // The arguments are colour, JSON and quiet, in that order.
    Printing p(k.color, false, k.quiet);
    agents::Report r;
    r.failed = k.failed;
    r.code = k.code;
    Result<> got = agents::printOutcome(kit::screen(p.a), r, 3);
    EXPECT_EQ(p.out.str(), "");
    // Here an empty text does demand an empty stderr, unlike `err` in CommandCase.
    if (*k.err == 0) {
      EXPECT_EQ(p.err.str(), "");
    } else {
      EXPECT_NE(p.err.str().find(k.err), std::string::npos) << p.err.str();
    }
    ASSERT_EQ(got.has_value(), k.exit == 0);
    if (k.exit == 0) continue;
    const output::Error* e = got.error().as<output::Error>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Code, k.exit);
    EXPECT_TRUE(e->Silent);
  }
}

// The summary and the duration go to stderr so that redirecting stdout still yields the bare
// result.
TEST(CallPrinters, ColourPutsTheSummaryOnStderrAndKeepsStdoutTheResult) {
  Printing p(true);
  const jsonx::Value answer = *jsonx::DecodeExact(
      R"({"name": "t", "ok": true, "result": "plain text", "summary": "Found 2",
          "duration_ms": 31})");
  ASSERT_TRUE(agents::printResult(kit::screen(p.a), answer, "plain text", false));
  EXPECT_EQ(p.out.str(), "plain text\n");
  EXPECT_NE(p.err.str().find("Found 2"), std::string::npos) << p.err.str();
  EXPECT_NE(p.err.str().find(" · 31 ms"), std::string::npos) << p.err.str();

  // Here the result went to a file, so stdout is free for the notice. "plain text" has 10
  // characters, and the closing line feed makes the 11 written.
  Printing saved(true);
  ASSERT_TRUE(agents::printSaved(kit::screen(saved.a), answer,
                                 {.path = "out.json", .written = 11, .size = 10}, false));
  EXPECT_NE(saved.out.str().find("Saved the result to "), std::string::npos);
  EXPECT_NE(saved.out.str().find("out.json"), std::string::npos);
  // The size shown is the result's own, without the closing line feed.
  EXPECT_NE(saved.out.str().find("(10 B)"), std::string::npos) << saved.out.str();
}

}  // namespace
}  // namespace budgora::cmd
