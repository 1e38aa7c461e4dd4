/*
 * Checks how version texts are split into parts and how two versions are ordered. Parse reports
 * failure through the ok flag, so tests look at that before using the parts. Compare works on
 * parsed versions, and comparePre settles a single pair of pre-release identifiers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/version.h"

namespace budgora::update {
namespace {

TEST(Version, ParsesTheParts) {
  // The first hyphen starts the pre-release, which is split at dots. Later hyphens stay inside
  // their identifier, as in "x-y", and the build part is kept as one string.
  Version v = Parse("12.0.345-rc.1.x-y+build.5.sha-1");
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.major, 12u);
  EXPECT_EQ(v.minor, 0u);
  EXPECT_EQ(v.patch, 345u);
  EXPECT_EQ(v.pre, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v.build, "build.5.sha-1");
  EXPECT_FALSE(v.isRelease());

  Version r = Parse("1.4.0");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.isRelease());
  EXPECT_EQ(r.text(), "1.4.0");
  EXPECT_TRUE(r.pre.empty());
  EXPECT_TRUE(r.build.empty());
}

TEST(Version, BuildMetadataParsesButIsNotARelease) {
  Version v = Parse("1.2.3+abc");
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.build, "abc");
  EXPECT_TRUE(v.pre.empty());
  EXPECT_FALSE(v.isRelease());
}

TEST(Version, RejectsTextsOutsideTheForm) {
  for (const char* text :
       {"v1.2.3",     "1.2",       "01.2.3",
        "1.02.3",     "1.2.03",    "1.2.3 ",
        " 1.2.3",     "dev",       "",
        "1.2.3-",     "1.2.3+",    "1.2.3-rc..1",
        "1.2.3-rc.",  "1.2.3-.rc", "1.2.3+a..b",
        "1.2.3-rc_1", "1.2.3+a+b", "1.2.3.4",
        "1..3",       "a.b.c",     "1.2.3\n",
        "-1.2.3",     "1.2.-3",    "99999999999999999999.0.0"}) {  // the last: beyond 64 bits
    Version v = Parse(text);
    EXPECT_FALSE(v.ok) << '"' << text << '"';
    // A failed parse must not leave partial results: "1.2.3-rc..1" has a valid "rc" before the
    // empty identifier that rejects it.
    EXPECT_TRUE(v.pre.empty()) << text;
    EXPECT_TRUE(v.build.empty()) << text;
  }
  // The explicit length of 6 keeps the NUL in the view. Without it the text would end after
  // "1.2.3" and be accepted.
  EXPECT_FALSE(Parse(std::string_view("1.2.3\0", 6)).ok);
}

TEST(Version, AcceptsEdgeForms) {
  // 18446744073709551615 is the largest 64-bit value. Leading zeros are allowed in pre-release and
  // build identifiers, though not in the three numbers.
  for (const char* text : {"0.0.0", "18446744073709551615.0.0", "1.2.3-0", "1.2.3--", "1.2.3-01",
                           "1.2.3-a-b.C-9", "1.2.3+0-a.01", "1.2.3-rc+b"})
    EXPECT_TRUE(Parse(text).ok) << text;
}

TEST(Version, CompareOrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Numeric identifiers compare by value, so beta.2 comes before beta.11. When one list is a
  // prefix of the other, the shorter comes first, and build metadata never counts.
  const Case cases[] = {
      {"1.2.3", "1.2.3", 0},
      {"1.10.0", "1.9.9", 1},
      {"1.2.3", "1.2.3-rc.1", 1},
      {"1.2.3-alpha", "1.2.3-alpha.1", -1},
      {"1.2.3-alpha.1", "1.2.3-alpha.beta", -1},
      {"1.2.3-beta.2", "1.2.3-beta.11", -1},
      {"1.2.3-rc.1", "1.2.3-rc.1+build.5", 0},
      {"2.0.0", "10.0.0", -1},
      {"1.0.10", "1.0.9", 1},
      {"1.2.3+a", "1.2.3+b", 0},
      {"1.2.4-rc.1", "1.2.3", 1},
      {"1.2.3-rc.01", "1.2.3-rc.1", 0},
      {"1.2.3-B", "1.2.3-a", -1},  // byte order: upper case first
  };
  for (const Case& c : cases) {
    Version a = Parse(c.a), b = Parse(c.b);
    ASSERT_TRUE(a.ok && b.ok) << c.a << " " << c.b;
    EXPECT_EQ(Compare(a, b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, so each row also covers the opposite order.
    EXPECT_EQ(Compare(b, a), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(Version, ComparePreIdentifiers) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Numbers rank below text, whichever side they are on. "-5" against "-6" gives 1, the order of
  // signed numbers; as text it would be -1. A lone "-" is text and so ranks above "1".
  const Case cases[] = {
      {"1", "2", -1},
      {"11", "2", 1},
      {"01", "1", 0},
      {"-5", "1", -1},
      {"-5", "-6", 1},
      {"1", "alpha", -1},
      {"alpha", "1", 1},
      {"alpha", "beta", -1},
      {"beta", "beta", 0},
      {"-", "1", 1},
      {"a", "aa", -1},
      {"rc", "RC", 1},
      {"99999999999999999999", "1", 1},  // too large to read as a number: compared as text
  };
  for (const Case& c : cases) EXPECT_EQ(comparePre(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace budgora::update
