/*
 * Covers the conversion of decoded documents to snake_case keys and RFC 3339 times. Two tables fix
 * the rules for a single key and a single time text; the Snake tests then apply them through
 * nested objects and lists. Both the copying and the moving overload are used and must agree. When
 * two keys turn into the same one, the member that came later in the input wins.
 */
#include <gtest/gtest.h>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {
namespace {

TEST(SnakeKey, Table) {
  // An underscore goes before a capital that follows a small letter or digit, and before the last
  // capital of a run when a small letter comes next: "aBC" gives "a_bc" but "aBCd" gives "a_b_cd".
  // Digits get none, as in "card_last4". Keys that start with a capital or hold a space or a
  // non-ASCII letter stay as they are.
  std::pair<std::string, std::string> cases[] = {
      {"nextCursor", "next_cursor"},
      {"batchId", "batch_id"},
      {"occurredOn", "occurred_on"},
      {"userID", "user_id"},
      {"parseHTTPResponse", "parse_http_response"},
      {"cardLast4", "card_last4"},
      {"a1B", "a1_b"},
      {"last4", "last4"},
      {"HTTPStatus", "HTTPStatus"},
      {"already_snake", "already_snake"},
      {"two words", "two words"},
      {"cl\xc3\xa9", "cl\xc3\xa9"},
      {"", ""},
      {"aB", "a_b"},
      {"aBC", "a_bc"},
      {"aBCd", "a_b_cd"},
      {"x", "x"},
      {"1abc", "1abc"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(SnakeKey(in), want) << in;
}

TEST(RFC3339, Table) {
  // Only a complete match with a zero offset is rewritten: the space becomes "T" and the offset
  // "Z", with fraction digits kept. Another offset, no offset, a trailing blank or non-ASCII
  // digits leave the text untouched.
  std::pair<std::string, std::string> cases[] = {
      {"2026-11-30 14:05:09.123456+00", "2026-11-30T14:05:09.123456Z"},
      {"2026-11-30 14:05:09+00:00", "2026-11-30T14:05:09Z"},
      {"2026-11-30 14:05:09+00", "2026-11-30T14:05:09Z"},
      {"2026-11-30 14:05:09.1+00:00", "2026-11-30T14:05:09.1Z"},
      {"2026-11-30T14:05:09Z", "2026-11-30T14:05:09Z"},
      {"2026-11-30 14:05:09", "2026-11-30 14:05:09"},
      {"2026-11-30 14:05:09.+00", "2026-11-30 14:05:09.+00"},
      {"2026-11-30 14:05:09+01", "2026-11-30 14:05:09+01"},
      {"2026-11-30 14:05:09+00:00 ", "2026-11-30 14:05:09+00:00 "},
      {"2026-11-30 14:05:09+00:0", "2026-11-30 14:05:09+00:0"},
      {"2026-1-30 14:05:09+00", "2026-1-30 14:05:09+00"},
      {"2026-11-30  14:05:09+00", "2026-11-30  14:05:09+00"},
      {"\u0662\u0660\u0662\u0666-11-30 14:05:09+00", "\u0662\u0660\u0662\u0666-11-30 14:05:09+00"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(RFC3339(in), want) << in;
}

TEST(Snake, RekeysAndRewritesTimes) {
  auto in = Decode(R"({
    "createdAt": "2026-01-02 03:04:05+00",
    "created_at": "2026-01-02 03:04:05+00",
    "updatedAt": 5,
    "note": "2026-01-02 03:04:05+00",
    "items": [{"nextCursor": null, "meta": {"batchId": "b"}}, "2026-01-02 03:04:05+00"],
    "text": "{\"innerKey\": 1}",
    "HTTPStatus": {"innerKey": 1}
  })");
  ASSERT_TRUE(in);
  Value before = *in;
  // The same time text sits under "createdAt", under "note" and in a list, and only the first is
  // rewritten, so the key decides. JSON inside a string is not entered, while an object under an
  // unchanged key still has its own keys converted.
  Value out = Snake(*in);
  EXPECT_EQ(*in, before);  // the copy overload leaves its input alone
  EXPECT_EQ(Str(out, "created_at"), "2026-01-02T03:04:05Z");
  EXPECT_EQ(Str(out, "updated_at"), "5");
  EXPECT_EQ(Str(out, "note"), "2026-01-02 03:04:05+00");
  EXPECT_TRUE(Obj(out, "items", 0)->contains("next_cursor"));
  EXPECT_EQ(Str(out, "items", 0, "meta", "batch_id"), "b");
  EXPECT_EQ(Str(out, "items", 1), "2026-01-02 03:04:05+00");
  EXPECT_EQ(Str(out, "text"), "{\"innerKey\": 1}");
  EXPECT_EQ(Str(out, "HTTPStatus", "inner_key"), "1");
  // "createdAt" and "created_at" meet: only one member survives.
  size_t n = 0;
  // Counts members directly, because a lookup shows one value even if a duplicate were left
  // behind.
  for (const auto& [k, _] : *out.asObject()) n += k == "created_at";
  EXPECT_EQ(n, 1u);
  EXPECT_FALSE(Obj(out)->contains("createdAt"));
}

TEST(Snake, MoveGivesTheSameAsCopy) {
  auto in = Decode(R"({"items":[{"accountId":"a","createdAt":"2026-11-30 14:05:09.5+00",
    "tags":["x"],"fxRate":"1.10"}],"nextCursor":null})");
  ASSERT_TRUE(in);
  Value copied = Snake(*in);
  // The move comes last, since *in must not be relied on afterwards.
  Value moved = Snake(std::move(*in));
  EXPECT_EQ(copied, moved);
  EXPECT_EQ(Str(moved, "items", 0, "created_at"), "2026-11-30T14:05:09.5Z");
  EXPECT_EQ(Str(moved, "items", 0, "fx_rate"), "1.10");
  EXPECT_EQ(Snake(Value("plainText")), Value("plainText"));
}

TEST(Snake, CollidingKeysKeepTheLaterMember) {
  // Small objects and large ones (which take another path) alike.
  for (int pairs : {3, 50}) {
    SCOPED_TRACE(pairs);
    Object o;
    for (int i = 0; i < pairs; ++i) {
      std::string n = std::to_string(i);
      // The order alternates so that neither spelling can win by its form: for i = 1 "kX1" comes
      // last and "camel" survives, for i = 2 "k_x2" does and "snake" survives.
      if (i % 2) {
        o.append("k_x" + n, "snake");
        o.append("kX" + n, "camel");
      } else {
        o.append("kX" + n, "camel");
        o.append("k_x" + n, "snake");
      }
    }
    o.append("other", 1);
    Value out = Snake(Value(o));
    // Three pairs and "other" make seven members, which shrink to four.
    ASSERT_EQ(out.asObject()->size(), static_cast<size_t>(pairs) + 1);
    for (int i = 0; i < pairs; ++i)
      EXPECT_EQ(Str(out, "k_x" + std::to_string(i)), i % 2 ? "camel" : "snake");
    EXPECT_EQ(Str(out, "other"), "1");
  }
}

}  // namespace
}  // namespace budgora::jsonx
