#include <gtest/gtest.h>

#include <string>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {
namespace {

TEST(Decode, NumbersKeepTheirText) {
  for (std::string text :
       {"12.50", "1e400", "-0.0", "123456789012345678901234567890", "0", "-1E-7", "2.5e+3"}) {
    SCOPED_TRACE(text);
    // The number is followed by a space in the object, by a newline in the list and by blanks at
    // the root, so its end is found in several settings. Going through a double would lose the
    // zero of 12.50 and the size of 1e400.
    auto v = Decode("{\"n\": " + text + " , \"l\": [" + text + "\n]}");
    ASSERT_TRUE(v) << v.error().message();
    ASSERT_TRUE(Get(*v, "n").isNumber());
    EXPECT_EQ(Get(*v, "n").asNumber()->text, text);
    EXPECT_EQ(Get(*v, "l", 0).asNumber()->text, text);
    auto root = Decode(text + "  \n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->asNumber()->text, text);
  }
}

TEST(Decode, BuildsEveryKind) {
  auto v = Decode(R"({"s":"a\"b\u00e9\n","t":true,"f":false,"z":null,"a":[1,{"k":[]}],"o":{}})");
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(Str(*v, "s"), "a\"b\xc3\xa9\n");
  EXPECT_TRUE(Bool(*v, "t"));
  EXPECT_TRUE(Get(*v, "f").isBool());
  EXPECT_TRUE(Get(*v, "z").isNull());
  EXPECT_TRUE(Obj(*v, "z") == nullptr);
  EXPECT_EQ(List(*v, "a").size(), 2u);
  EXPECT_TRUE(Get(*v, "a", 1, "k").isArray());
  ASSERT_NE(Obj(*v, "o"), nullptr);
  EXPECT_TRUE(Obj(*v, "o")->empty());
  // Member order is the input's.
  std::string keys;
  // Joining the one-letter keys shows their order: "stfzao" as read, where sorting would give
  // "afostz".
  for (const auto& [k, _] : *v->asObject()) keys += k;
  EXPECT_EQ(keys, "stfzao");
}

TEST(Decode, OnlyTheFirstValueCounts) {
  struct Case {
    std::string in;
    Value want;
  };
  Object a1;
  a1.append("a", Value::number("1"));
  Case cases[] = {
      {"{} trailing", Object{}},
      {"{}}", Object{}},
      {"{\"a\":1} {\"b\":2}", a1},
      {"{\"a\":1} \xff\xfe", a1},        // not UTF-8, but not examined either
      {"{\"a\":1} \"never closed", a1},  // neither is an open string
      {"[1,2] ]", Array{Value::number("1"), Value::number("2")}},
      {"\"x\" \"y\"", "x"},
      {"true false", true},
      {"null,", nullptr},
      {"12 34", Value::number("12")},
      {" -3.5]", Value::number("-3.5")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto v = Decode(c.in);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(*v, c.want);
  }
}

// Blanks of differing number and kind follow each root value. DecodeExact must take them as well,
// since white space is not trailing content.
TEST(Decode, RootScalarsFollowedByWhiteSpace) {
  std::pair<std::string, Value> cases[] = {
      {"null\r", nullptr},   {"null \n", nullptr}, {"true\t", true},
      {"false ", false},     {"false  ", false},   {"true   \n", true},
      {"null    ", nullptr}, {"\"s\"\r\n", "s"},   {"-1.5e3 ", Value::number("-1.5e3")},
      {" [] ", Array{}},     {"\n{}\n", Object{}},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    auto v = Decode(in);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(*v, want);
    auto exact = DecodeExact(in);
    ASSERT_TRUE(exact) << exact.error().message();
    EXPECT_EQ(*exact, want);
  }
}

TEST(Decode, BufferDecodesInPlaceTheSame) {
  for (std::string in : {R"({"a":"x\"y","b":[1,2.50]})", "{} trailing", "[1,", "\"\\u00e9\" 1"}) {
    SCOPED_TRACE(in);
    std::string buf = in;
    // Asks for a buffer without spare capacity, so that the in-place decoder cannot count on extra
    // room behind the text.
    buf.shrink_to_fit();
    auto viaBuffer = DecodeBuffer(buf);
    auto viaView = Decode(in);
    // This holds on failure too: "[1," must come back intact although it does not decode.
    EXPECT_EQ(buf, in);
    // Both must agree on success before either result is dereferenced.
    ASSERT_EQ(viaBuffer.has_value(), viaView.has_value());
    if (viaView) {
      EXPECT_EQ(*viaBuffer, *viaView);
    }
  }
}

TEST(Decode, SyntaxErrorsAreErrors) {
  std::string cases[] = {
      "",
      "   \n",
      "{",
      "[1,2",
      "{\"a\":}",
      "{\"a\" 1}",
      "[1,]",
      "{\"a\":1,}",
      "{'a':1}",
      "[tru]",
      "nul",
      "[nul]",
      "-",
      "1.",
      "1e",
      "[01]",
      "[+1]",
      "[.5]",
      "[1.5.5]",
      "\"unterminated",
      "[\"\\x\"]",
      "[\"a\tb\"]",        // a raw control character inside a string
      "[\"\xff\"]",        // invalid UTF-8 inside the value
      "{\"\xc3\x28\":1}",  // invalid UTF-8 in a key
      "[\"\\ud800\"]",     // a lone surrogate escape
      "[\"x\":\"y\"}]",    // a member inside an array
      "{\"a\":[\"x\":1}]}",
      "{\"a\":\"b\":\"c\"}",  // a value taken for a key
  };
  for (const auto& in : cases) {
    SCOPED_TRACE(in);
    auto v = Decode(in);
    ASSERT_FALSE(v);
    EXPECT_TRUE(v.error().message().starts_with("invalid JSON: ")) << v.error().message();
  }
}

TEST(Decode, NestingIsBounded) {
  // Builds balanced lists, for example "[[]]" for depth 2, so that depth alone decides: MaxDepth
  // is accepted and one level more is refused.
  auto nested = [](int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
  };
  EXPECT_TRUE(Decode(nested(MaxDepth)));
  auto deep = Decode(nested(MaxDepth + 1));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().message().find("nesting"), std::string::npos);
  // Far deeper than any stack would take, and unbalanced.
  EXPECT_FALSE(Decode(std::string(200000, '[')));
  std::string objs;
  // Each piece opens one more object, which puts the limit to the test through objects as well as
  // lists.
  for (int i = 0; i < 100000; ++i) objs += "{\"a\":";
  EXPECT_FALSE(Decode(objs));
}

TEST(Decode, ExactRejectsTrailingContent) {
  EXPECT_TRUE(DecodeExact(" {\"a\": [1, 2]}\n\t "));
  EXPECT_TRUE(DecodeExact("12.50"));
  for (std::string in :
       {"{} x", "{}}", "1 2", "\"a\" \"b\"", "[] []", "{", "", "[1]]", "{\"a\": 1} \"tail\""}) {
    SCOPED_TRACE(in);
    EXPECT_FALSE(DecodeExact(in));
  }
}

// Small documents share this thread's parser and stacks: one that failed
// half-way must leave nothing behind for the next.
TEST(Decode, FailureLeavesNothingForTheNextDocument) {
  for (std::string broken : {"{\"a\": [1, {\"b\": 2,", "[1, 2, {\"c\": tru}]", "{\"k\": 1}}"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(DecodeExact(broken));
    auto next = DecodeExact(R"({"x": [3, {"y": 4}]})");
    ASSERT_TRUE(next) << next.error().message();
    ASSERT_EQ(next->asObject()->size(), 1u);
    const Array* x = Get(*next, "x").asArray();
    ASSERT_TRUE(x);
    ASSERT_EQ(x->size(), 2u);
    EXPECT_EQ((*x)[0], Value::number("3"));
    EXPECT_EQ(Str((*x)[1], "y"), "4");
    EXPECT_EQ((*x)[1].asObject()->size(), 1u);
  }
}

TEST(Decode, DuplicateKeysLookUpTheLast) {
  auto v = Decode(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(v);
  // Both "a" members stay in the object, and only the lookup prefers the later one.
  EXPECT_EQ(v->asObject()->size(), 3u);
  EXPECT_EQ(Str(*v, "a"), "3");
}

// ValidExact is DecodeExact's verdict without the tree: the two must agree on
// every input, sound or broken.
TEST(ValidExact, AgreesWithDecodeExact) {
  std::string deep(600, '[');
  deep += std::string(600, ']');
  const std::string cases[] = {
      "{}",
      "[]",
      " {\"a\": [1, 2.5e3, -0, 1e400, 123456789012345678901234567890]} ",
      "{\"k\\u00e9y\": \"v\\n\\\"\", \"b\": [true, false, null]}",
      "[1, 2] x",
      "[1] [2]",
      "{}}",
      "[1]]",
      "{\"a\": 1} \"tail\"",
      "{\"a\": 1,}",
      "[01]",
      "{\"a\" 1}",
      "[\"\\x\"]",
      "[\"\xff\"]",
      "[tru]",
      "[nul]",
      "{\"a\": [}",
      deep,
      "\"text\"",
      "12",
      " null ",
      "[1]\n",
      "{\"\\ud800\": 1}",
      "[\"a\" \"b\"]",
      "",
  };
  for (const std::string& c : cases) {
    const bool want = DecodeExact(c).has_value();
    EXPECT_EQ(ValidExact(c), want) << c.substr(0, 60);
    std::string buf = c;
    buf.shrink_to_fit();  // no spare room: the check must make its own
    EXPECT_EQ(ValidExactBuffer(buf), want) << c.substr(0, 60);
    EXPECT_EQ(buf, c);
  }
}

// The re-indenter handed its text in pieces gives the same bytes as whole.
TEST(Reindent, PiecesMakeTheWholeText) {
  std::string doc = "{\"items\": [";
  for (int i = 0; i < 40000; ++i)
    doc += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(i) +
           ", \"note\": \"a, b: [c]\", \"empty\": {}, \"list\": [ ]}";
  // A string longer than a piece, with a quote escaped inside it.
  doc += ", \"" + std::string(3 << 20, 'x') + "\\\"" + std::string(100, 'y') + "\"";
  doc += "]}";
  std::string pieces;
  int calls = 0;
  Reindent(doc, [&](std::string_view p) {
    pieces += p;
    ++calls;
  });
  EXPECT_EQ(pieces, Reindent(doc));
  EXPECT_GT(calls, 1);
  EXPECT_TRUE(pieces.ends_with("\\\"" + std::string(100, 'y') + "\"\n  ]\n}"))
      << pieces.substr(pieces.size() - 200);
}

}  // namespace
}  // namespace budgora::jsonx

// Whether a text holds a unit that documents write escaped, wherever in the
// text it stands: the scan passes over eight bytes at a time, so each unit is
// tried at every offset, across the boundary of two words too, and next to
// its neighbours that stay as they are.
TEST(HasGuarded, FindsEachUnitAtEveryOffset) {
  struct Case {
    std::string_view unit;
    bool guarded;
  } cases[] = {
      {"\x7F", true},
      {"\xC2\x85", true},       // U+0085
      {"\xC2\x9F", true},       // U+009F
      {"\xE2\x80\xA8", true},   // U+2028
      {"\xE2\x80\xAE", true},   // U+202E
      {"\xE2\x81\xA6", true},   // U+2066
      {"\xE2\x81\xA9", true},   // U+2069
      {"~", false},             // 0x7E, the byte below DEL
      {"\xC2\xA0", false},      // U+00A0
      {"\xC3\xA9", false},      // é
      {"\xE2\x80\xA7", false},  // U+2027
      {"\xE2\x80\xAF", false},  // U+202F
      {"\xE2\x81\xA5", false},  // U+2065
      {"\xFF~", false},         // a carry out of 0xFF into the byte after it
      {"\xC2", false},          // a lead byte without what must follow it
      {"\xE2\x80", false},
  };
  for (const auto& c : cases) {
    for (size_t at = 0; at <= 17; ++at) {
      std::string s(at, 'a');
      s += c.unit;
      for (size_t tail : {size_t{0}, size_t{1}, size_t{9}}) {
        std::string t = s + std::string(tail, 'b');
        SCOPED_TRACE(testing::Message() << "unit " << testing::PrintToString(std::string(c.unit))
                                        << " at " << at << ", tail " << tail);
        EXPECT_EQ(budgora::jsonx::HasGuarded(t), c.guarded);
      }
    }
  }
  EXPECT_FALSE(budgora::jsonx::HasGuarded(""));
  EXPECT_FALSE(budgora::jsonx::HasGuarded(std::string(64, 'x')));
}
