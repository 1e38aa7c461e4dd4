// Cutting text to a byte bound without splitting a character.
#include <gtest/gtest.h>

#include "core/utf8.h"

namespace {

using budgora::utf8::cutAt;

TEST(CutAt, NeverSplitsAWellFormedCharacter) {
  struct Case {
    const char* name;
    std::string text;
    size_t n, want;
  };
  const std::string e = "\xC3\xA9";              // é, 2 bytes
  const std::string euro = "\xE2\x82\xAC";       // €, 3 bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes
  const std::vector<Case> cases = {
      {"shorter than the bound", "abc", 5, 3},
      {"exactly the bound", "abc", 3, 3},
      {"ascii cut", "abcdef", 4, 4},
      {"between characters", "a" + e + e, 3, 3},
      {"inside a 2-byte character", "a" + e + e, 4, 3},
      {"inside a 3-byte character, after its first byte", "ab" + euro, 3, 2},
      {"inside a 3-byte character, after its second byte", "ab" + euro, 4, 2},
      {"inside a 4-byte character, after three bytes", "a" + emoji + "z", 4, 1},
      {"a 4-byte character ending at the bound", "a" + emoji + "z", 5, 5},
      // Malformed bytes are no character to keep whole: the bound holds.
      {"stray continuation bytes", "ab\x80\x80\x80\x80", 4, 4},
      {"a lead byte without its tail", "ab\xE2zz", 3, 3},
      {"nothing kept", e, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cutAt(c.text, c.n), c.want) << c.name;
    EXPECT_LE(cutAt(c.text, c.n), c.n) << c.name;
  }
}

}  // namespace
