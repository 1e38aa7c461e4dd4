#include <gtest/gtest.h>

#include <string>

#include "ui/ui.h"

namespace budgora::ui {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(UiClean, RemovesControlsAndRepairsMalformedUtf8) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"tab\tand\nline", "tab\tand\nline"},
      {"a\x1b[31mred\x1b[0m", "a[31mred[0m"},
      {"bell\x07 cr\r nul" + std::string(1, '\0') + "!", "bell cr nul!"},
      {"del\x7f", "del"},
      {"c1 \xC2\x85 csi \xC2\x9B end", "c1  csi  end"},
      {"nbsp\xC2\xA0 é € 😀 日本", "nbsp\xC2\xA0 é € 😀 日本"},
      {"bad \xFF byte", "bad " + kFFFD + " byte"},
      {"cut \xE2\x82", "cut " + kFFFD + kFFFD},
      {"overlong \xC0\xAF", "overlong " + kFFFD + kFFFD},
      {"surrogate \xED\xA0\x80", "surrogate " + kFFFD + kFFFD + kFFFD},
      {"too big \xF4\x90\x80\x80", "too big " + kFFFD + kFFFD + kFFFD + kFFFD},
      {"stray \x9B[2J", "stray " + kFFFD + "[2J"},
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.in;
}

TEST(UiVisibleWidth, CountsCodePointsAndSkipsEscapes) {
  struct Case {
    std::string in;
    int want;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\x1b[1mBold\x1b[0m", 4},
      {"\x1b[1;36mx\x1b[0m y", 3},
      {"é€😀", 3},
      {"日本", 2},
      {"ab\x1b[12", 2},  // an unterminated sequence hides the rest
      {"a\x1b"
       "b",
       3},              // ESC not followed by "[" is an ordinary character
      {"\xFF\xFE", 2},  // each malformed byte counts once
      {"\xE2\x82", 2},  // a cut sequence never swallows what follows
      {"€\xE2\x82"
       "a",
       4},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleWidth(c.in), c.want) << c.in;
}

TEST(UiPad, AppendsSpacesToVisibleWidth) {
  struct Case {
    std::string in;
    int width;
    std::string want;
  };
  const Case cases[] = {
      {"ab", 4, "ab  "}, {"abcdef", 3, "abcdef"},
      {"abc", 3, "abc"}, {"\x1b[1mBold\x1b[0m", 6, "\x1b[1mBold\x1b[0m  "},
      {"é", 3, "é  "},   {"", 2, "  "},
      {"x", -5, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pad(c.in, c.width), c.want) << c.in;
}

TEST(UiTruncate, KeepsWholeCodePoints) {
  struct Case {
    std::string in;
    int n;
    std::string want;
  };
  const Case cases[] = {
      {"abcdef", 4, "abc…"},
      {"ab  cdef", 4, "ab…"},
      {"abcdef", 0, "abcdef"},
      {"abcdef", -3, "abcdef"},
      {"abc", 3, "abc"},
      {"abcd", 3, "ab…"},
      {"abcd", 1, "…"},
      {"€€€€", 2, "€…"},
      {"日本語テキスト", 4, "日本語…"},
      {"a\xFF"
       "bc",
       3, "a" + kFFFD + "…"},
      {"\xE2\x82\xE2\x82\xE2", 2, kFFFD + "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(Truncate(c.in, c.n), c.want) << c.in << " " << c.n;
}

TEST(UiWrap, WrapsWordsWithinRoom) {
  struct Case {
    std::string in;
    int width;
    std::string indent, want;
  };
  const std::string longWord(30, 'x');
  const Case cases[] = {
      {"", 40, "  ", ""},
      {"one two", 40, "", "one two"},
      // The room never drops below 20, whatever the width and indent.
      {"aaaa bbbb cccc dddd eeee ffff", 10, "  ", "  aaaa bbbb cccc dddd\n  eeee ffff"},
      {"aaaa bbbb cccc dddd eeee ffff", 26, "", "aaaa bbbb cccc dddd eeee\nffff"},
      // Leading spaces are the lead of every line made from that line.
      {"  - aaaa bbbb cccc dddd eeee", 20, "", "  - aaaa bbbb cccc\n  dddd eeee"},
      {"a\n\nb", 40, "> ", "> a\n\n> b"},
      {"a\n\n\n", 40, "", "a"},
      {longWord + " y", 20, "", longWord + "\ny"},
      {"a   b\tc  ", 40, "", "a b c"},
      // Room is counted in code points: 21 of them fit in a room of 21.
      {"éééééééééé éééééééééé", 21, "", "éééééééééé éééééééééé"},
      {"éééééééééé éééééééééé", 20, "", "éééééééééé\néééééééééé"},
      {"\xFF\xFE abc", 20, "", "\xFF\xFE abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.in, c.width, c.indent), c.want) << c.in;
}

TEST(UiWrap, SplitsOnUnicodeSpacesOnly) {
  // Unicode white space separates words; bytes of other characters never do.
  EXPECT_EQ(Wrap("a\u3000b\u00A0c", 40, ""), "a b c");
  EXPECT_EQ(Wrap("x\xE3\x80", 40, ""), "x\xE3\x80");
}

}  // namespace
}  // namespace budgora::ui
