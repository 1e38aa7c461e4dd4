// The matching rules of name resolution, on lists as the service sends them.
#include <gtest/gtest.h>

#include "app/refs.h"
#include "cli/command.h"
#include "jsonx/jsonx.h"
#include "output/output.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// A decoding failure is recorded but does not end the test: the caller gets an empty list, and its
// checks then run against that instead of reading a value that is not there.
jsonx::Array items(std::string_view json) {
  auto v = jsonx::Decode(json);
  EXPECT_TRUE(v) << v.error().message();
  return v ? jsonx::List(*v, "items") : jsonx::Array{};
}

struct Case {
  std::string word;
  std::string want;  // the id, or the failure's message before the help pointer
};

using Matcher = Result<std::string> (*)(const Command&, const jsonx::Array&, std::string_view);

// Runs each word through the matcher and compares either the id or the failure with the same want
// field. A failure must also carry code 2 and end with the help pointer, which is added here so
// the tables need not repeat it.
void check(Matcher m, const jsonx::Array& list, const std::vector<Case>& cases) {
  Command root("budgora", "");
  // The matcher takes the command because its failures name it: under this root the pointer reads
  // "budgora expenses --help".
  Command& c = root.add(Command::make("expenses"));
  for (const auto& k : cases) {
    auto got = m(c, list, k.word);
    if (got) {
      EXPECT_EQ(*got, k.want) << "word " << k.word;
      continue;
    }
    const output::Error* rec = output::recordOf(got.error());
    // This leaves check itself, so the remaining words of the table go untried, while the calling
    // test carries on.
    ASSERT_NE(rec, nullptr) << "word " << k.word;
    EXPECT_EQ(rec->Code, 2) << "word " << k.word;
    EXPECT_EQ(rec->Msg, k.want + " (see `budgora expenses --help`)") << "word " << k.word;
  }
}

}  // namespace

// The list holds one entry for each rule: c3 is archived, so it can be found but is not offered in
// the failure message; the fourth entry's id equals the first one's name in lower case; and c5
// needs case folding beyond ASCII, as "ÉPICERIE" must find "Épicerie".
TEST(Refs, Categories) {
  auto cats = items(R"({"items": [
    {"id": "c1", "name": "Groceries"},
    {"id": "c2", "name": "Eating out", "archived": false},
    {"id": "c3", "name": "Gifts", "archived": true},
    {"id": "groceries", "name": "Odd one"},
    {"id": "c5", "name": "Épicerie"}]})");
  check(matchCategory, cats,
        {
            {"groceries", "groceries"},  // an exact id beats an earlier name
            {"GROCERIES", "groceries"},  // ids are matched lower-cased
            {"C2", "c2"},
            {"eating OUT", "c2"},
            {"gifts", "c3"},  // archived ones are still found by name
            {"ÉPICERIE", "c5"},
            {"Rent", R"(no category "Rent"; yours are: Groceries, Eating out, Odd one, Épicerie)"},
            {"say \"x\"",
             R"(no category "say \"x\""; yours are: Groceries, Eating out, Odd one, Épicerie)"},
        });
  // With no categories at all the message keeps its usual form and ends after "yours are: ",
  // unlike the other matchers, which change their wording for an empty list.
  check(matchCategory, {}, {{"Rent", R"(no category "Rent"; yours are: )"}});
}

TEST(Refs, Accounts) {
  auto accts = items(R"({"items": [
    {"id": "a1", "name": "Checking", "last4": ""},
    {"id": "a2", "name": "Visa", "last4": "1412"},
    {"id": "a3", "name": "Old card", "last4": "9999", "archived": true},
    {"id": "a4", "name": "a2", "last4": "5555"}]})");
  // Leading "*" and "•" are dropped in any mix before the digits are compared, so "*•*1412"
  // becomes "1412". The digits must match whole: "412" does not find 1412. The empty word finds
  // nothing, even though Checking has an empty last4.
  check(matchAccount, accts,
        {
            {"visa", "a2"},
            {"A2", "a2"},  // the id of a2 comes before the account named "a2"
            {"1412", "a2"},
            {"*1412", "a2"},
            {"••1412", "a2"},
            {"*•*1412", "a2"},
            {"9999", "a3"},  // archived accounts still answer to their digits
            {"", R"(no account ""; yours are: Checking, Visa, a2)"},
            {"412", R"(no account "412"; yours are: Checking, Visa, a2)"},
        });

  // Digits shared by two accounts pick neither: the word is reported as not found, and both names
  // are listed so the user can choose one.
  auto twins = items(R"({"items": [
    {"id": "a1", "name": "Visa", "last4": "1412"},
    {"id": "a2", "name": "Master", "last4": "1412"}]})");
  check(matchAccount, twins, {{"1412", R"(no account "1412"; yours are: Visa, Master)"}});

  const std::string none =
      R"(no account "Visa"; you have none yet (add one: budgora accounts add "Main checking" --kind checking))";
  check(matchAccount, {}, {{"Visa", none}});
  // An archived account is not listed, so a list of nothing else gives the same "none yet" message
  // as an empty one, yet its name still resolves: "old" gives a1.
  check(matchAccount, items(R"({"items": [{"id": "a1", "name": "Old", "archived": true}]})"),
        {{"Visa", none}, {"old", "a1"}});
}

TEST(Refs, People) {
  auto people =
      items(R"({"items": [{"id": "p1", "label": "Ana"}, {"id": "p2", "label": "Bruno"}]})");
  // People are matched on "label", not "name". The suggested command has to work when pasted into
  // a shell, so a name with a space is quoted there, while Ana below stays bare.
  check(
      matchPerson, people,
      {
          {"ana", "p1"},
          {"P2", "p2"},
          {"Carla Souza",
           R"(no person "Carla Souza" (you have: Ana, Bruno); add them: budgora people set "Carla Souza" --settles-up)"},
      });
  check(matchPerson, {},
        {{"Ana", R"(no person "Ana" yet; add them: budgora people set Ana --settles-up)"}});
}

TEST(Refs, Subscriptions) {
  auto subs = items(R"({"items": [
    {"id": "s1", "name": "Netflix"}, {"id": "s2", "name": "netflix"}, {"id": "s3", "name": "Gym"}]})");
  // Two names that differ only in case are ambiguous, so "NETFLIX" is refused with a count instead
  // of taking s1. This matcher looks at names alone: "s3" is an id in the list and is still not
  // found.
  check(matchSubscription, subs,
        {
            {"gym", "s3"},
            {"NETFLIX",
             R"(2 subscriptions are named "NETFLIX"; give the id (budgora subscriptions))"},
            {"s3", R"(no subscription "s3"; yours are: Netflix, netflix, Gym)"},
        });
  check(matchSubscription, {}, {{"Gym", R"(no subscription "Gym"; you have none saved yet)"}});
}

TEST(Refs, Assets) {
  auto assets = items(R"({"items": [
    {"id": "x1", "name": "Apartment", "symbol": ""},
    {"id": "x2", "name": "Petrobras", "symbol": "PETR4.BR"},
    {"id": "x3", "name": "Bitcoin", "symbol": "BTC:USD"},
    {"id": "x4", "name": "Old car", "soldOn": "2025-01-02"},
    {"id": "x5", "name": "Shelf", "archived": true},
    {"id": "x6", "name": "btc"}]})");
  // A symbol matches whole or by the part before its "." or ":", so "PETR4" finds PETR4.BR. "BTC"
  // would fit x3 in the same way, but the asset named "btc" wins although it comes later. The
  // failure message leaves out both the sold car and the archived shelf.
  check(matchAsset, assets,
        {
            {"apartment", "x1"},
            {"PETR4", "x2"},
            {"petr4.br", "x2"},
            {"BTC", "x6"},  // a name beats an earlier symbol
            {"btc:usd", "x3"},
            {"old car", "x4"},  // sold, still found
            {"Gold", R"(no asset "Gold"; yours are: Apartment, Petrobras, Bitcoin, btc)"},
        });
  // The only asset here is sold, which leaves nothing to list, so the message turns to how to add
  // one.
  check(
      matchAsset, items(R"({"items": [{"id": "x4", "name": "Old car", "soldOn": "2025-01-02"}]})"),
      {{"Gold",
        R"(no asset "Gold"; you have none yet (add one: budgora assets add "Apartment" --kind property --value 600000))"}});
}

TEST(Refs, LooksLikeUUID) {
  // The refused forms each break one rule: one digit short, one digit too many, a "0" where the
  // first hyphen belongs, a "g" among the hex digits, and nothing at all. Upper and lower case are
  // both accepted.
  struct {
    const char* s;
    bool want;
  } cases[] = {
      {"3f2c9a1e-0b4d-4c6e-8f00-1a2b3c4d5e6f", true},
      {"3F2C9A1E-0B4D-4C6E-8F00-1A2B3C4D5E6F", true},
      {"3f2c9a1e-0b4d-4c6e-8f00-1a2b3c4d5e6", false},
      {"3f2c9a1e-0b4d-4c6e-8f00-1a2b3c4d5e6f0", false},
      {"3f2c9a1e00b4d-4c6e-8f00-1a2b3c4d5e6f", false},
      {"3f2c9a1g-0b4d-4c6e-8f00-1a2b3c4d5e6f", false},
      {"", false},
  };
  for (const auto& k : cases) EXPECT_EQ(looksLikeUUID(k.s), k.want) << k.s;
  EXPECT_EQ(trimWord("  Visa \t"), "Visa");
  // The no-break space and the ideographic space take more than one byte in UTF-8, so trimming has
  // to work on characters; an ASCII-only trim would leave them on the word.
  EXPECT_EQ(trimWord("\u00a0Visa\u3000"), "Visa");
}
