/*
 * Pins down how values are read by path, how objects treat repeated keys, when values are equal
 * and which texts count as numbers. Most access tests share one decoded document and ask for paths
 * that exist, paths that break off and values of the wrong kind, since a failed lookup yields an
 * empty default rather than an error. Objects built by hand add cases that decoding that document
 * does not produce.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {
namespace {

Value sample() {
  auto v = Decode(R"({
    "num": 12.5, "t": true, "f": false, "null": null, "empty": "", "zero": 0,
    "text": "7.25", "abc": "abc", "obj": {"x": {"y": "deep"}}, "list": [10, "b", {"c": 3}]
  })");
  // This has to be EXPECT, because ASSERT returns without a value and so cannot be used in a
  // function that returns one. On failure the caller gets a null value instead.
  EXPECT_TRUE(v) << v.error().message();
  return v ? *v : Value();
}

// Scalars come back as text. Null, containers and unresolved paths all give "", so a caller cannot
// tell them apart by this result.
TEST(Access, Str) {
  Value v = sample();
  struct {
    std::string want;
    std::string got;
  } cases[] = {
      {"12.5", Str(v, "num")},  {"true", Str(v, "t")},
      {"false", Str(v, "f")},   {"", Str(v, "null")},
      {"", Str(v, "obj")},      {"", Str(v, "list")},
      {"", Str(v, "missing")},  {"deep", Str(v, "obj", "x", "y")},
      {"b", Str(v, "list", 1)}, {"3", Str(v, "list", 2, "c")},
      {"", Str(v, "list", 3)},  {"", Str(v, "list", -1)},
      {"", Str(v, "num", "x")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  Object native;
  native.set("i", int64_t{-42});
  native.set("d", 0.1);
  EXPECT_EQ(Str(native, "i"), "-42");
  EXPECT_EQ(Str(native, "d"), "0.1");
}

TEST(Access, PathResolution) {
  Value v = sample();
  // An index on an object, a key on a list: unresolved, so null.
  EXPECT_TRUE(Get(v, 0).isNull());
  EXPECT_TRUE(IsNull(v, 0));
  EXPECT_TRUE(Get(v, "list", "c").isNull());
  EXPECT_TRUE(IsNull(v, "list", "c"));
  EXPECT_TRUE(IsNull(v, "missing"));
  EXPECT_TRUE(IsNull(v, "missing", "deeper"));
  EXPECT_TRUE(IsNull(v, "null"));
  // Falsy values are not null.
  EXPECT_FALSE(IsNull(v, "f"));
  EXPECT_FALSE(IsNull(v, "empty"));
  EXPECT_FALSE(IsNull(v, "zero"));
  EXPECT_FALSE(IsNull(v));
  // Other argument kinds are skipped.
  EXPECT_EQ(Str(v, "obj", 1.5, "x", "y"), "deep");
  // With no path the result is a reference to the argument itself, not to a copy, so the addresses
  // match.
  EXPECT_EQ(&Get(v), &v);
  // Index types other than int.
  EXPECT_EQ(Str(v, "list", size_t{1}), "b");
  EXPECT_EQ(Str(v, "list", int64_t{0}), "10");
  std::string key = "obj";
  EXPECT_NE(Obj(v, key, std::string_view("x")), nullptr);
}

TEST(Access, ListObjBool) {
  Value v = sample();
  EXPECT_EQ(List(v, "list").size(), 3u);
  EXPECT_TRUE(List(v, "obj").empty());
  EXPECT_TRUE(List(v, "missing").empty());
  EXPECT_EQ(Obj(v, "list"), nullptr);
  EXPECT_NE(Obj(v, "obj"), nullptr);
  EXPECT_TRUE(Bool(v, "t"));
  EXPECT_FALSE(Bool(v, "f"));
  Object o;
  o.set("s", "true");
  // Only a real boolean counts; the string "true" reads as false.
  EXPECT_FALSE(Bool(o, "s"));
  EXPECT_FALSE(Bool(v, "missing"));
}

TEST(Access, Num) {
  Value v = sample();
  EXPECT_DOUBLE_EQ(Num(v, "num"), 12.5);
  EXPECT_DOUBLE_EQ(Num(v, "text"), 7.25);
  EXPECT_EQ(Num(v, "abc"), 0);
  EXPECT_EQ(Num(v, "t"), 0);
  EXPECT_EQ(Num(v, "missing"), 0);
  EXPECT_DOUBLE_EQ(Num(v, "list", 0), 10);
  Object o;
  o.set("i", 7);
  o.set("d", 2.5);
  // The number text 1e400 exceeds the range of a double and reads as infinity, while the string
  // "inf" reads as 0. Strings must be numeric from first to last character: "7abc" and " 1" give
  // 0, though a leading plus is accepted.
  o.set("big", Value::number("1e400"));
  o.set("part", "7abc");
  o.set("plus", "+3");
  o.set("inf", "inf");
  o.set("space", " 1");
  EXPECT_EQ(Num(o, "i"), 7);
  EXPECT_EQ(Num(o, "d"), 2.5);
  EXPECT_TRUE(std::isinf(Num(o, "big")));
  EXPECT_EQ(Num(o, "part"), 0);
  EXPECT_EQ(Num(o, "plus"), 3);
  EXPECT_EQ(Num(o, "inf"), 0);
  EXPECT_EQ(Num(o, "space"), 0);
}

TEST(Object, Helpers) {
  Object o;
  o.append("a", 1);
  o.append("b", 2);
  o.append("a", 3);
  EXPECT_EQ(*o.find("a")->asInt(), 3);
  o.set("a", 4);  // replaces the member that lookups see
  EXPECT_EQ(*o.find("a")->asInt(), 4);
  // Still a=1, b=2, a=4: set changed the last "a" and left the older one in place. With "c" added
  // there are four members, and erasing both "a" entries leaves two.
  EXPECT_EQ(o.size(), 3u);
  o.set("c", 5);
  EXPECT_EQ(o.members().back().first, "c");
  EXPECT_TRUE(o.erase("a"));  // every member of the key, so no older one shows
  EXPECT_FALSE(o.contains("a"));
  EXPECT_FALSE(o.erase("a"));
  EXPECT_EQ(o.size(), 2u);
}

TEST(Object, EqualityIgnoresOrderAndOverwrittenDuplicates) {
  Object a, b, c, d;
  a.append("x", 1);
  a.append("y", "t");
  b.append("y", "t");
  b.append("x", 1);
  EXPECT_EQ(Value(a), Value(b));
  c.append("x", 0);
  c.append("y", "t");
  // The later x=1 hides x=0, so this equals the object that has x only once.
  c.append("x", 1);
  EXPECT_EQ(Value(a), Value(c));
  d.append("x", 1);
  EXPECT_NE(Value(a), Value(d));
  d.append("y", "u");
  EXPECT_NE(Value(a), Value(d));
  // Number texts compare as texts: "1.0" is not "1".
  EXPECT_NE(Value::number("1.0"), Value::number("1"));
}

TEST(Numbers, Grammar) {
  // Only the grammar is checked, not the range, so 1e400 passes. Leading zeros, a leading plus and
  // even a trailing space are refused.
  for (std::string_view ok : {"0", "-0", "-0.0", "12.50", "1e400", "1E+2", "1e-2", "10"})
    EXPECT_TRUE(ValidNumber(ok)) << ok;
  for (std::string_view bad : {"", "-", "01", "1.", ".5", "+1", "1e", "1e+", "0x10", "1 ", "NaN"})
    EXPECT_FALSE(ValidNumber(bad)) << bad;
}

}  // namespace
}  // namespace budgora::jsonx
