/*
 * Covers the shortening of text for display. FirstSentence picks the opening sentence, and OneLine
 * folds white space and then limits the length to 300 code points, so the tests check byte sizes
 * and character counts separately.
 */
#include <gtest/gtest.h>

#include "output/output.h"

namespace budgora::output {
namespace {

TEST(FirstSentence, Table) {
  // A stop ends the sentence only before white space or at the end, so "1.2" does not. A line
  // break ends it even without a stop.
  std::pair<std::string, std::string> cases[] = {
      {"Adds expenses. Up to 25.", "Adds expenses."},
      {"Version 1.2 is out", "Version 1.2 is out"},
      {"One. Two.", "One."},
      {"  Lists things\nSecond line. More.", "Lists things"},
      {"First line.\nSecond. Third.", "First line."},
      {"Ends with a stop.", "Ends with a stop."},
      {"", ""},
      {" \n ", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(FirstSentence(in), want) << in;
}

TEST(OneLine, FoldsWhiteSpace) {
  std::pair<std::string, std::string> cases[] = {
      {"  a \t b\n\nc  ", "a b c"},
      {"line one\r\nline two", "line one line two"},
      {"", ""},
      {" \n\t ", ""},
      {"x", "x"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(OneLine(in), want) << in;
}

TEST(OneLine, CutsAt300CodePoints) {
  std::string e = "\xc3\xa9";  // two bytes, one code point
  std::string exact;
  for (int i = 0; i < 300; ++i) exact += e;
  EXPECT_EQ(OneLine(exact), exact);
  std::string over = exact + e;
  std::string want;
  for (int i = 0; i < 299; ++i) want += e;
  // 301 code points are over the limit: 299 are kept and the ellipsis is the 300th. Exactly 300,
  // here 600 bytes, pass unchanged.
  EXPECT_EQ(OneLine(over), want + "\xe2\x80\xa6");
  EXPECT_EQ(OneLine(std::string(301, 'a')), std::string(299, 'a') + "\xe2\x80\xa6");
  EXPECT_EQ(OneLine(std::string(300, 'a')), std::string(300, 'a'));
  // Folding happens before counting.
  EXPECT_EQ(OneLine(std::string(150, 'a') + "\n\n\n\n" + std::string(149, 'b')),
            std::string(150, 'a') + " " + std::string(149, 'b'));
}

TEST(OneLine, InvalidUTF8IsCountedByteByByteAndNeverSplit) {
  // 298 letters, then a four-byte sequence at code point 299, then more.
  std::string emoji = "\xf0\x9f\x98\x80";
  std::string in = std::string(298, 'a') + emoji + "\xff\xfe" + "tail";
  std::string got = OneLine(in);
  // The emoji is kept whole as code point 299, and the ellipsis replaces everything after it.
  EXPECT_EQ(got, std::string(298, 'a') + emoji + "\xe2\x80\xa6");
  // A truncated sequence in the middle counts as one and is kept as it is.
  std::string broken = "\xe2\x82" + std::string(400, 'b');
  got = OneLine(broken);
  EXPECT_EQ(got.substr(0, 2), "\xe2\x82");
  // The two stray bytes and 297 letters fill the 299 places, and the ellipsis adds three bytes:
  // 302 in all.
  EXPECT_EQ(got.size(), 2 + 297 + 3u);
}

}  // namespace
}  // namespace budgora::output
