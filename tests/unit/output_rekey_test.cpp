// The streaming re-key writer against the tree path it stands in for (decode,
// Snake, the one writer): the same bytes for every page either accepts, and a
// refusal for every page the tree path refuses.
#include <gtest/gtest.h>

#include <random>

#include "jsonx/rekey.h"
#include "output/output.h"

namespace budgora::output {
namespace {

// What the listing wrote before the streaming walk: each item of the last
// "items" list, decoded, re-keyed and written; and the page's cursors.
struct TreeResult {
  std::string text;
  size_t items = 0;
  std::string nextCursor, next_cursor;
};

Result<TreeResult> viaTree(const std::string& answer, size_t before) {
  auto v = jsonx::Decode(answer);
  if (!v) return fail(v.error());
  TreeResult r;
  const jsonx::Object* obj = v->asObject();
  const jsonx::Value* items = obj ? obj->find("items") : nullptr;
  if (items && items->asArray())
    for (const jsonx::Value& it : *items->asArray()) {
      r.text += before + r.items++ ? ",\n    " : "\n    ";
      appendJSON(r.text, jsonx::Snake(it), 2);
    }
  r.nextCursor = jsonx::Str(*v, "nextCursor");
  r.next_cursor = jsonx::Str(*v, "next_cursor");
  return r;
}

// Streams `answer` after `prefix` and checks it against the tree path:
// accepted means the same bytes and cursors, and nothing the tree refuses is
// accepted. Returns whether the stream accepted it.
bool agrees(jsonx::ListRekeyer& rk, const std::string& answer, size_t before = 0) {
  const std::string prefix = "{\n  \"items\": [";
  std::string out = prefix, body = answer;
  auto got = rk.Append(body, out, 2, before);
  EXPECT_EQ(body, answer) << "the answer's text changed";
  auto want = viaTree(answer, before);
  if (!got) {
    EXPECT_EQ(out, prefix) << "a refused page left text behind: " << answer;
    return false;
  }
  EXPECT_TRUE(want) << "accepted what the decoder refuses: " << answer;
  if (!want) return true;
  EXPECT_EQ(out, prefix + want->text) << answer;
  EXPECT_EQ(got->items, want->items) << answer;
  EXPECT_EQ(got->nextCursor, want->nextCursor) << answer;
  EXPECT_EQ(got->next_cursor, want->next_cursor) << answer;
  return true;
}

TEST(Rekey, HandWrittenPagesMatchTheTreePath) {
  const char* pages[] = {
      R"({"items":[],"nextCursor":"p2"})",
      R"({"nextCursor":7,"items":[{}, [], {"a":[]}, {"b":{}}]})",
      R"({"items":[{"occurredOn":"2026-11-03","nested":{"fxRate":"1.08"},"tags":[]},{}]})",
      // Number texts exactly; escapes, unicode and control bytes as the writer writes them.
      R"({"items":[{"big":1e400,"digits":123456789012345678901234567890,"neg":-0.0,"e":1E-7}]})",
      R"({"items":[{"a <b>":"é\u0001\/\"\\\t","uni":"\ud83d\ude00 日本","esc\u0041ped":"x"}]})",
      // Units a terminal acts on or reorders, raw and escaped, in values and keys.
      "{\"items\":[{\"bidi\":\"a\xe2\x80\xae"
      "b\",\"c1\":\"\xc2\x9b"
      "2J\",\"del\":\"\x7f\","
      "\"sep\":\"\xe2\x80\xa8\\u2029\",\"k\xe2\x81\xa6\":\"\xe2\x81\xa9\"}]}",
      // Keys out of order, keys that meet under one spelling, repeated keys: the last wins.
      R"({"items":[{"zeta":1,"alpha":2,"createdAt":"a","created_at":"b","alpha":3}]})",
      R"({"items":[{"userID":1,"HTTPCode":2,"aB":3,"a_b":4,"x1Y2":5,"already_snake":6}]})",
      // Times under "_at" keys, escaped or not, and values that only look like times.
      R"({"items":[{"createdAt":"2026-11-30 09:15:00.123456+00","paidAt":"2026-01-02 03:04:05+00:00",)"
      R"("seenAt":"2026-01-02\u002003:04:05+00","notAt":"2026-01-02 03:04:05+00","dueAt":5,)"
      R"("endAt":"2026-01-02 03:04:05+01","list_at":["2026-01-02 03:04:05+00"]}]})",
      // Items that are not objects; the last of two "items" lists; cursors of every kind.
      R"({"items":[1,"two",null,true,[[[]]]],"next_cursor":"n\u00e9xt","items":[false]})",
      R"({"items":{"not":"a list"},"nextCursor":true,"next_cursor":null})",
      R"({"meta":{"total":3,"deep":[{"x":[1,2,{"y":null}]}]},"items":[{"k":"v"}],"nextCursor":{}})",
      R"(  {"items" : [ {"a" : 1 , "b" : [ 1 , 2 ] } ] , "nextCursor" : "c" }  )",
      // Trailing text after the answer is not looked at by the decoder.
      R"({"items":[{"a":1}]} trailing)",
  };
  jsonx::ListRekeyer rk;
  for (const char* p : pages) EXPECT_TRUE(agrees(rk, p)) << "refused: " << p;
  EXPECT_TRUE(agrees(rk, pages[2], 5)) << "after earlier items";
}

// Objects keyed by ids: past the bound on remembered keys, members still sort
// and meet as the writer has them (camelCase pairs, repeats, out of order).
TEST(Rekey, ManyDistinctKeysMatchTheTreePath) {
  std::mt19937 rng(7);
  std::string page = R"({"items":[)";
  for (int item = 0; item < 3; ++item) {
    std::vector<std::string> members;
    for (int i = 0; i < 900; ++i) {
      std::string n = std::to_string(rng() % 2000);
      members.push_back("\"id" + n + "At\":\"2026-01-02 03:04:05+00\"");
      members.push_back("\"id" + n + "_at\":" + n);
    }
    std::shuffle(members.begin(), members.end(), rng);
    page += item ? ",{" : "{";
    for (size_t i = 0; i < members.size(); ++i) page += (i ? "," : "") + members[i];
    page += "}";
  }
  page += "]}";
  jsonx::ListRekeyer rk;
  EXPECT_TRUE(agrees(rk, page));
  EXPECT_TRUE(agrees(rk, page, 1)) << "with the keys of the first walk remembered";
}

TEST(Rekey, PagesTheTreeRefusesAreRefused) {
  std::string deep = R"({"items":[)";
  for (int i = 0; i < jsonx::MaxDepth; ++i) deep += '[';
  for (int i = 0; i < jsonx::MaxDepth; ++i) deep += ']';
  deep += "]}";
  const std::string pages[] = {
      R"({"items":[{"a":01}]})",
      R"({"items":[{"a":tru}]})",
      R"({"items":[{"a":nul}]})",
      R"({"items":[{"a":1.}]})",
      R"({"items":[{"a":-}]})",
      R"({"items":[{"a":"x}]})",
      R"({"items":[{"a":1}])",
      R"({"meta":[1,,2],"items":[]})",
      "{\"items\":[\"\xff\"]}",
      R"({"items":["\ud800"]})",
      R"({"items":["x":"y"}],"nextCursor":"c"})",
      R"({"items":[{"a":"b":"c"}]})",
      R"({"items":[],"nextCursor":"c":"d"})",
      R"({"items":["a)"
      "\x01"
      R"("]})",
      deep,
  };
  jsonx::ListRekeyer rk;
  for (const std::string& p : pages) {
    agrees(rk, p);
    EXPECT_FALSE(viaTree(p, 0)) << "the tree path takes " << p;
  }
  // What the stream leaves to the tree path, the tree path reads.
  for (const char* p : {"[1,2]", "\"text\"", "42"}) EXPECT_FALSE(agrees(rk, p)) << p;
}

// Random pages with the shapes the service sends and the ones it might.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string page() {
    std::string out = "{";
    std::vector<std::string> members;
    int n = pick(4);
    for (int i = 0; i < n; ++i)
      members.push_back(R"("meta)" + std::to_string(i) + R"(":)" + value(1));
    std::string items = "[";
    int count = pick(6);
    for (int i = 0; i < count; ++i) items += (i ? "," + space() : "") + object(2);
    members.push_back(R"("items":)" + items + "]");
    if (pick(2)) members.push_back(R"("nextCursor":)" + scalar());
    if (pick(3) == 0) members.push_back(R"("next_cursor":)" + scalar());
    std::shuffle(members.begin(), members.end(), rng_);
    for (size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + space() + members[i];
    return out + space() + "}";
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <class T, size_t N>
  const T& one(const T (&xs)[N]) {
    return xs[pick(int(N))];
  }
  std::string space() { return one({"", "", "", " ", "\n  ", "\t"}); }

  std::string key() {
    static const char* keys[] = {
        "id",         "amount",     "categoryId", "category_id", "createdAt",
        "created_at", "updatedAt",  "fxRate",     "isRecurring", "HTTPStatus",
        "userID",     "aB",         "a_b",        "zeta",        "Zeta",
        "x1Y2",       "with space", "\\u0041bc",  "esc\\\"q",    "日付",
        "",           "deletedAt",  "tag\\nline", "paidAt"};
    return std::string("\"") + one(keys) + "\"";
  }

  std::string scalar() {
    static const char* scalars[] = {"null",
                                    "true",
                                    "false",
                                    "0",
                                    "-0.0",
                                    "12.50",
                                    "1e400",
                                    "-1E-400",
                                    "2.5e+3",
                                    "123456789012345678901234567890",
                                    "-98765432109876543210987654321",
                                    R"("2026-11-30 09:15:00.123456+00")",
                                    R"("2026-11-30 09:15:00+00:00")",
                                    R"("2026-11-30 09:15:00+01")",
                                    R"("2026-11-30\u002009:15:00+00")",
                                    R"("plain")",
                                    R"("caf\u00e9 \ud83d\ude00")",
                                    R"("tab\tquote\"slash\\\/")",
                                    R"("\u0000\u001f\u007f")",
                                    R"("<b>&amp;</b>")",
                                    "\"日本語 ✓\"",
                                    R"("")"};
    return one(scalars);
  }

  std::string value(int depth) {
    switch (depth > 5 ? 3 : pick(6)) {
      case 0:
        return object(depth);
      case 1: {
        std::string a = "[";
        int n = pick(4);
        for (int i = 0; i < n; ++i) a += (i ? "," + space() : space()) + value(depth + 1);
        return a + space() + "]";
      }
      default:
        return scalar();
    }
  }

  std::string object(int depth) {
    std::string o = "{";
    int n = pick(7);
    for (int i = 0; i < n; ++i)
      o += (i ? "," : "") + space() + key() + space() + ":" + space() + value(depth + 1);
    return o + space() + "}";
  }

  std::mt19937 rng_;
};

// The string scan passes over eight bytes at a time: each kind of byte it
// stops at (an escape, a byte of 0x7F and above, a unit written escaped or
// one that stays), at every offset of a value and of a key, either side of a
// word boundary, writes what the tree path writes.
TEST(Rekey, EveryStopOfTheStringScanAtEveryOffset) {
  const char* units[] = {"\\\"",         "\\\\",         "\\u0041",          "\x7F",
                         "\xC2\x85",     "\xC2\xA0",     "\xC3\xA9",         "\xE2\x80\xA8",
                         "\xE2\x80\xA7", "\xE2\x81\xA6", "\xF0\x9F\x98\x80", "~"};
  jsonx::ListRekeyer rk;
  size_t before = 0;
  for (const char* unit : units) {
    for (size_t at = 0; at <= 17; ++at) {
      for (size_t tail : {size_t{0}, size_t{3}, size_t{8}}) {
        const std::string text = std::string(at, 'a') + unit + std::string(tail, 'z');
        const std::string page = "{\"items\":[{\"v\":\"" + text + "\",\"" + text +
                                 "\":1,\"createdAt\":\"" + text + "\"}],\"nextCursor\":\"" + text +
                                 "\"}";
        SCOPED_TRACE(page);
        ASSERT_TRUE(agrees(rk, page, before));
        ++before;
      }
    }
  }
}

// Members nested deeper than the writer's run of indent spaces reaches are
// written piece by piece; objects with two members each, forty deep.
TEST(Rekey, MembersDeeperThanTheIndentRun) {
  std::string item;
  for (int i = 0; i < 40; ++i) item += R"({"a":1,"bC":)";
  item += "null";
  for (int i = 0; i < 40; ++i) item += '}';
  jsonx::ListRekeyer rk;
  EXPECT_TRUE(agrees(rk, R"({"items":[)" + item + "," + item + "]}"));
}

TEST(Rekey, GeneratedPagesMatchTheTreePath) {
  Generator gen(20261130);
  jsonx::ListRekeyer rk;  // one for all: the key cache carries over as in a listing
  size_t before = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string p = gen.page();
    ASSERT_TRUE(agrees(rk, p, before)) << "refused: " << p;
    if (HasFailure()) break;
    before += viaTree(p, before)->items;
  }
}

}  // namespace
}  // namespace budgora::output
