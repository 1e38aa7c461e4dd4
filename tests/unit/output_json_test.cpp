#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "output/output.h"

namespace budgora::output {
namespace {

using jsonx::Array;
using jsonx::Object;
using jsonx::Value;

TEST(JSON, RoundTripKeepsNumberTextsSortsKeysAndIndents) {
  auto v = jsonx::Decode(R"({"zeta":"a<b & c>d","amount":12.50,"big":1e400,"neg":-0.0,
    "digits":123456789012345678901234567890,"list":[1,{"b":true,"a":null}],"empty":{},"none":[]})");
  ASSERT_TRUE(v) << v.error().message();
  const char* want = R"({
  "amount": 12.50,
  "big": 1e400,
  "digits": 123456789012345678901234567890,
  "empty": {},
  "list": [
    1,
    {
      "a": null,
      "b": true
    }
  ],
  "neg": -0.0,
  "none": [],
  "zeta": "a<b & c>d"
})";
  EXPECT_EQ(toJSON(*v), want);
  std::ostringstream os;
  ASSERT_TRUE(JSON(os, *v));
  EXPECT_EQ(os.str(), std::string(want) + "\n");
  // Written text decodes to the same value and writes again the same.
  auto again = jsonx::Decode(os.str());
  ASSERT_TRUE(again);
  // The second writing must match the first exactly, so the output is stable once sorted.
  EXPECT_EQ(toJSON(*again), want);
}

TEST(JSON, Scalars) {
  // NaN and infinity have no JSON form and become null. Number text that breaks the grammar is
  // written as a quoted string, which keeps the document valid. The smallest int64 is spelled as a
  // subtraction because its positive digits do not fit the type.
  struct {
    Value v;
    std::string want;
  } cases[] = {
      {Value(), "null"},
      {true, "true"},
      {false, "false"},
      {int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
      {42, "42"},
      {0.1, "0.1"},
      {1.0, "1"},
      {1e21, "1e+21"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {Value::number("24.50"), "24.50"},
      {Value::number("not a number"), "\"not a number\""},
      {Value::number(""), "\"\""},
      {Object{}, "{}"},
      {Array{}, "[]"},
      {Array{Array{}}, "[\n  []\n]"},
  };
  for (const auto& c : cases) EXPECT_EQ(toJSON(c.v), c.want);
}

TEST(JSON, StringEscapes) {
  std::pair<std::string, std::string> cases[] = {
      {"a<b & c>d", R"("a<b & c>d")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xe2\x80\xa8", "\"\\u2028\""},
      // Bytes that are not UTF-8 would break the document.
      {"a\xff"
       "b",
       R"("a\ufffdb")"},
      {"\xc3", R"("\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xc3\xa9\xc3", "\"\xc3\xa9\\ufffd\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(toJSON(Value(in)), want) << in;
  // Keys are escaped the same way.
  Object o;
  o.set("k\"<", 1);
  EXPECT_EQ(toJSON(o), "{\n  \"k\\\"<\": 1\n}");
}

// What a terminal acts on (C1 controls: U+009B is CSI on many) or reorders on
// screen (bidirectional controls), and the separators that end a line in some
// readers, are escaped in every document; their neighbours are not. Each
// escaped text decodes back to the very value.
TEST(JSON, TerminalActiveUnitsAreEscaped) {
  std::pair<std::string, std::string> cases[] = {
      {"a\xc2\x80z", R"("a\u0080z")"},
      {"\xc2\x9b"
       "31m",
       R"("\u009b31m")"},
      {"\xc2\x9f\xc2\xa0", "\"\\u009f\xc2\xa0\""},  // U+00A0 is a plain space
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
       R"("\u202a\u202b\u202c\u202d\u202e")"},
      {"\xe2\x81\xa6x\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", R"("\u2066x\u2067\u2068\u2069")"},
      {"\xe2\x80\xa9", R"("\u2029")"},
      // Neighbours: U+2027, U+202F, U+2065, U+206A, U+00C2 itself.
      {"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc3\x82",
       "\"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc3\x82\""},
      // Beside bytes that are not UTF-8 (the slow path) the same holds.
      {"\xff\xe2\x80\xae\xc2\x85", R"("\ufffd\u202e\u0085")"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(toJSON(Value(in)), want) << in;
    Object o;
    o.set(in, in);
    auto back = jsonx::Decode(toJSON(o));
    ASSERT_TRUE(back) << want;
    if (in.find('\xff') == std::string::npos) {
      EXPECT_EQ(jsonx::Str(*back, in), in) << want;
    }
  }
  // The error document is one of them.
  Error e = record(Exit::Failed,
                   "no \xe2\x80\xae"
                   "exe.txt\xc2\x9b"
                   "2J");
  EXPECT_EQ(toJSON(e.Doc()).find("\xe2\x80\xae"), std::string::npos);
  EXPECT_NE(toJSON(e.Doc()).find(R"(no \u202eexe.txt\u009b2J)"), std::string::npos);
}

// A document put together from raw JSON escapes the same units; the plain
// re-indenter (the one `api` uses on a pipe) keeps every byte.
TEST(JSON, GuardedReindentEscapesTheSameUnits) {
  const std::string raw = "{\"a\":[\"x\xe2\x80\xaey\",\"\\u202e\"],\"k\xc2\x9b\":1}";
  EXPECT_EQ(jsonx::ReindentGuarded(raw),
            "{\n  \"a\": [\n    \"x\\u202ey\",\n    \"\\u202e\"\n  ],\n  \"k\\u009b\": 1\n}");
  EXPECT_EQ(jsonx::Reindent(raw),
            "{\n  \"a\": [\n    \"x\xe2\x80\xaey\",\n    \"\\u202e\"\n  ],\n  \"k\xc2\x9b\": 1\n}");
  EXPECT_EQ(Pretty(raw), jsonx::Reindent(raw));
}

TEST(JSON, KeysInByteOrderLastDuplicateWins) {
  Object o;
  o.append("b", 1);
  o.append("B", 2);
  o.append("a", 3);
  o.append("\xc3\xa9", 4);
  o.append("b", 5);
  o.append("a_b", 6);
  o.append("ab", 7);
  // Byte order puts "B" (42 hex) before "a" (61), "a_b" before "ab" because "_" is 5f and "b" is
  // 62, and the non-ASCII key last. The first "b" gives way to the 5 appended later.
  EXPECT_EQ(toJSON(o),
            "{\n  \"B\": 2,\n  \"a\": 3,\n  \"a_b\": 6,\n  \"ab\": 7,\n  \"b\": 5,\n"
            "  \"\xc3\xa9\": 4\n}");
  // Many members take the other sorting path; duplicates still keep the last.
  Object big;
  // i runs down from 39 to 0, so each of the 20 keys is appended twice and the smaller number
  // comes last: "k3" gets 23 and then 3.
  for (int i = 40; i-- > 0;) big.append("k" + std::to_string(i % 20), i);
  std::string out = toJSON(big);
  auto back = jsonx::DecodeExact(out);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->asObject()->size(), 20u);
  // Strictly increasing neighbours show both the sorting and the absence of duplicates.
  for (size_t i = 1; i < back->asObject()->size(); ++i)
    EXPECT_LT(back->asObject()->members()[i - 1].first, back->asObject()->members()[i].first);
  EXPECT_EQ(jsonx::Str(*back, "k3"), "3");  // 23 came first, 3 last
}

TEST(JSON, NestedObjectsInsideSortedParents) {
  // Children sort in the same scratch space as their parents; the parents'
  // order must survive.
  auto v =
      jsonx::Decode(R"({"d":{"z":1,"y":{"q":1,"p":2}},"c":[{"n":1,"m":2}],"a":{"k":{}},"b":0})");
  ASSERT_TRUE(v);
  std::string want = R"({
  "a": {
    "k": {}
  },
  "b": 0,
  "c": [
    {
      "m": 2,
      "n": 1
    }
  ],
  "d": {
    "y": {
      "p": 2,
      "q": 1
    },
    "z": 1
  }
})";
  EXPECT_EQ(toJSON(*v), want);
}

TEST(JSON, LargeDocumentsGoOutInChunksUnchanged) {
  Array items;
  for (int i = 0; i < 30000; ++i) {
    Object o;
    o.set("id", "item-" + std::to_string(i));
    o.set("amount", Value::number(std::to_string(i) + ".50"));
    o.set("tags", Array{"a", "b"});
    items.push_back(std::move(o));
  }
  Object doc;
  doc.set("items", std::move(items));
  std::string text = toJSON(doc);
  // Guards the premise of the test: the text must exceed 3 MiB (3 << 20 = 3145728 bytes), even if
  // the items are changed.
  ASSERT_GT(text.size(), 3u << 20);
  std::ostringstream os;
  ASSERT_TRUE(JSON(os, doc));
  // EXPECT_EQ would print megabytes of text on a mismatch; a plain comparison does not.
  EXPECT_TRUE(os.str() == text + "\n");
}

// A stream buffer that refuses every write, like a closed pipe.
class Refusing : public std::streambuf {
 protected:
  // Both functions are overridden because a stream may write single characters through one and
  // blocks through the other. Either result makes the stream report failure.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(JSON, ReturnsTheWritersError) {
  Refusing buf;
  std::ostream os(&buf);
  auto r = JSON(os, Value("x"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("writing output: ")) << r.error().message();
}

TEST(Pretty, ReindentsKeepingOrderAndTexts) {
  std::pair<std::string, std::string> cases[] = {
      {" {\"b\":1,\"a\":[1.50,{},[]],\"s\":\"x\\u003c, [y]: {z}\"}\n",
       "{\n  \"b\": 1,\n  \"a\": [\n    1.50,\n    {},\n    []\n  ],\n  \"s\": \"x\\u003c, [y]: "
       "{z}\"\n}"},
      {"[ ]", "[]"},
      {"  42 ", "42"},
      {"{\"a\":1,\"a\":2}", "{\n  \"a\": 1,\n  \"a\": 2\n}"},
      {"\"esc \\\" q\"", "\"esc \\\" q\""},
      // An escaped backslash just before the closing quote ends the string.
      {"{\"p\":\"c:\\\\\",\"q\":[true,null,-1e-3]}",
       "{\n  \"p\": \"c:\\\\\",\n  \"q\": [\n    true,\n    null,\n    -1e-3\n  ]\n}"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Pretty(in), want) << in;
}

TEST(Pretty, InvalidInputComesBackUnchanged) {
  // The result is the input byte for byte, outer blanks included. Text after the first value makes
  // it invalid here, although jsonx::Decode would accept it.
  for (std::string in : {" {\"a\": } ", "{} trailing", "", "  ", "[1,2", "\xff", "{}{}"})
    EXPECT_EQ(Pretty(in), in);
}

}  // namespace
}  // namespace budgora::output
