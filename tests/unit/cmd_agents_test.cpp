// The pure parts of tools, call and batch: schema type names and the
// parameter digest, the plain and colour tool lists, value parsing, and the
// batch input reader.
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/agents/agents.h"
#include "cmd/agents/batch.h"
#include "cmd/agents/batch_run.h"
#include "output/output.h"

using namespace budgora;
using namespace budgora::cmd::agents;

namespace {

Schema schemaOf(std::string_view text) {
  auto v = jsonx::DecodeExact(text);
  EXPECT_TRUE(v) << text;
  auto s = decodeSchema(v ? *v : jsonx::Value());
  EXPECT_TRUE(s) << text;
  return s ? *s : Schema{};
}

std::string digest(std::string_view text) {
  std::ostringstream sink;
  ui::Term plain = ui::NewWithColor(sink, false);
  std::string out;
  writeParams(out, plain, schemaOf(text), "    ", 80, 0);
  return out;
}

}  // namespace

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
    auto v = jsonx::DecodeExact(bad);
    ASSERT_TRUE(v);
    EXPECT_FALSE(decodeSchema(*v)) << bad;
  }
}

TEST(ToolLists, PlainColumnsAndColourRows) {
  std::vector<Tool> tools{
      {"short", "Does one thing. And more.", "{}", nullptr, true},
      {std::string(30, 'x'), "A long name\nsecond line", "{}", nullptr, false},
  };
  EXPECT_EQ(plainToolList(tools), "short                           available    Does one thing.\n" +
                                      std::string(30, 'x') + "  unavailable  A long name\n");
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, false);
  std::string list = toolList(t, tools);
  // The 28-wide name column keeps the short name on one line; the long one takes two.
  EXPECT_NE(list.find("  ✓ short" + std::string(23, ' ') + "   Does one thing.\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("  ✗ " + std::string(30, 'x') + "\n      A long name\n"), std::string::npos)
      << list;
  EXPECT_TRUE(list.starts_with("\n  2 Budgora assistant tools\n\n")) << list;
}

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
  EXPECT_EQ(output::toCompactJSON((*ops)[0].args), "{}");
  EXPECT_EQ((*ops)[1].id, "x");
  EXPECT_EQ((*ops)[1].method, "GET");
  EXPECT_EQ((*ops)[1].path, "/me");
  EXPECT_EQ((*ops)[2].id, "3");
  EXPECT_EQ((*ops)[2].body.value_or(""), "{\"b\": 0.10}");

  auto bad = readBatch("{\"tool\":\"a\"}\n\n{\"tool\":1}\n");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("batch line 3 is not a JSON object: ")) << bad.error();
}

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
  EXPECT_EQ(report({ok, *jsonx::DecodeExact(R"({"ok":"true"})")}).failed, 1);
  EXPECT_EQ(report({ok}).failed, 0);
}
