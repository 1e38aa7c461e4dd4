/*
 * Checks Term::JSON, which returns its result as a string, with colour on and off. Valid JSON is
 * laid out again with two spaces per level and its tokens kept as written; anything else comes
 * back in its own layout, with control characters removed and no colour added.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/ui.h"

namespace budgora::ui {
namespace {

struct Terms {
  // The stream is declared first because both Terms are built on it and must not outlive it.
  std::ostringstream os;
  Term on = NewWithColor(os, true);
  Term off = NewWithColor(os, false);
};

TEST(UiJSON, ReindentsValidJSONKeepingTokens) {
  Terms t;
  struct Case {
    std::string in, want;
  };
  // Numbers are copied as text, since 1e400 does not fit a double and the 30-digit integer does
  // not fit 64 bits. Empty objects and arrays stay on one line. In the last case the bytes C2 9B
  // encode one C1 control and 7F is DEL; the literal is split there because the following b would
  // otherwise be read as part of the hex escape.
  const Case cases[] = {
      {R"({"b":1,"a":[true,null,"x"],"e":{},"f":[ ]})",
       "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null,\n    \"x\"\n  ],\n  \"e\": {},\n  \"f\": "
       "[]\n}"},
      {"  \n[1e400, 123456789012345678901234567890, -0.5E-3]\n",
       "[\n  1e400,\n  123456789012345678901234567890,\n  -0.5E-3\n]"},
      {R"( "x" )", R"("x")"},
      {"42", "42"},
      {R"({"a\"b:":"c\\", "d": "\u00e9 é"})",
       "{\n  \"a\\\"b:\": \"c\\\\\",\n  \"d\": \"\\u00e9 é\"\n}"},
      // Strings may hold C1 controls legally; they never reach the terminal.
      {"[\"a\xC2\x9B"
       "b\x7F\"]",
       "[\n  \"ab\"\n]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.off.JSON(c.in), c.want) << c.in;
    // Colour codes take no columns, so both versions must measure the same.
    EXPECT_EQ(VisibleWidth(t.on.JSON(c.in)), VisibleWidth(c.want)) << c.in;
  }
}

TEST(UiJSON, InvalidInputIsReturnedCleaned) {
  Terms t;
  struct Case {
    std::string in, want;
  };
  // Cleaning removes the bell and escape bytes but keeps the printable "[2J" and the newline. The
  // invalid byte FF becomes the replacement character, EF BF BD in UTF-8. Most of the others are
  // near misses, such as a trailing comma, a leading zero or a second value.
  const Case cases[] = {
      {"not json\x07\x1b[2J\n", "not json[2J\n"},
      {"", ""},
      {"  ", "  "},
      {R"({"a":1} x)", R"({"a":1} x)"},
      {"[1] [2]", "[1] [2]"},
      {"1 2", "1 2"},
      {"\"a\" x", "\"a\" x"},
      {"[1,]", "[1,]"},
      {"{\"a\":1,}", "{\"a\":1,}"},
      {"01", "01"},
      {"1.", "1."},
      {"-", "-"},
      {"[tru]", "[tru]"},
      {"\"\\u12\"", "\"\\u12\""},
      {"\"a\x01\"", "\"a\""},
      {"[\"\xFF\"]", "[\"\xEF\xBF\xBD\"]"},
      {"1],[2", "1],[2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.off.JSON(c.in), c.want) << c.in.substr(0, 40);
    EXPECT_EQ(t.on.JSON(c.in), c.want) << c.in.substr(0, 40);
  }
}

TEST(UiJSON, NestingIsBounded) {
  Terms t;
  // Too deep to indent safely: shown as it came, without a crash.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Indenting this would take about 20 GB of spaces: up to 200,000 per line, over 200,000 lines. A
  // depth of 100 below is still laid out, so the limit lies between the two.
  EXPECT_EQ(t.off.JSON(deep), deep);
  const std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(t.off.JSON(fine).starts_with("[\n  [\n    [")) << t.off.JSON(fine).substr(0, 20);
}

TEST(UiJSON, ColoursTokens) {
  Terms t;
  const std::string dim0 = "\x1b[2m";
  // Each punctuation mark gets its own pair of codes, with spaces and line breaks left outside
  // them. Keys are cyan, strings green, numbers yellow, and true, false and null magenta.
  auto dim = [&](const char* s) { return dim0 + s + "\x1b[0m"; };
  const std::string got = t.on.JSON(R"({"k":"v","n":-1.5e+2,"t":true,"z":null,"l":[false]})");
  const std::string want =
      dim("{") + "\n  " +                                                                  //
      "\x1b[36m\"k\"\x1b[0m" + dim(":") + " \x1b[32m\"v\"\x1b[0m" +                        //
      dim(",") + "\n  " +                                                                  //
      "\x1b[36m\"n\"\x1b[0m" + dim(":") + " \x1b[33m-1.5e+2\x1b[0m" + dim(",") + "\n  " +  //
      "\x1b[36m\"t\"\x1b[0m" + dim(":") + " \x1b[35mtrue\x1b[0m" + dim(",") + "\n  " +     //
      "\x1b[36m\"z\"\x1b[0m" + dim(":") + " \x1b[35mnull\x1b[0m" + dim(",") + "\n  " +     //
      "\x1b[36m\"l\"\x1b[0m" + dim(":") + " " + dim("[") + "\n    " + "\x1b[35mfalse\x1b[0m" +
      "\n  " + dim("]") + "\n" + dim("}");
  EXPECT_EQ(got, want);
}

// In the value, the two backslashes form one escaped backslash, so the quote after them does close
// the string.
TEST(UiJSON, EscapedQuotesDoNotEndAString) {
  Terms t;
  // The key ends at its real closing quote, so it is still recognised as a key
  // and the value after it is a value.
  EXPECT_EQ(t.on.JSON(R"({"a\"b":"c\\"})"),
            "\x1b[2m{\x1b[0m\n  \x1b[36m\"a\\\"b\"\x1b[0m\x1b[2m:\x1b[0m \x1b[32m\"c\\\\\"\x1b[0m\n"
            "\x1b[2m}\x1b[0m");
}

}  // namespace
}  // namespace budgora::ui
