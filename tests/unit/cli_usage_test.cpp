/*
 * Checks how text is quoted for messages and how mistakes on the command line become error
 * records. The expected quoted forms are raw strings, so a table row shows the escaped output
 * character for character. The usage tests build small command trees, raise an error against one
 * command, and read the record back out of that error to compare code, message and hint.
 */
#include <gtest/gtest.h>

#include "cli/command.h"
#include "cli/usage.h"
#include "output/output.h"

using namespace budgora;
using namespace budgora::cmd;

TEST(Quote, DoubleQuotesWithBackslashEscapes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"lst", R"("lst")"},
      {"budgora expenses", R"("budgora expenses")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {"\x1b[31m", R"("\x1b[31m")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"del\x7f", R"("del\x7f")"},
      {"café 12€ 😀", "\"café 12€ 😀\""},
      {"no\u00a0break", R"("no\u00a0break")"},
      {"zero\u200bwidth", R"("zero\u200bwidth")"},
      {"c1\u0085", R"("c1\u0085")"},
      {"bom\ufeff", R"("bom\ufeff")"},
      {"priv\U000F0000", R"("priv\U000f0000")"},
      {"bad\xff\xfe", R"("bad\xff\xfe")"},
      {"cut\xe2\x82", R"("cut\xe2\x82")"},
      {"overlong\xc0\xaf", R"("overlong\xc0\xaf")"},
      {"surrogate\xed\xa0\x80", R"("surrogate\xed\xa0\x80")"},
  };
  for (const auto& k : cases) EXPECT_EQ(quote(k.in), k.want) << k.want;
}

TEST(Usage, RecordPointsAtTheCommandsHelp) {
  Command root("budgora", "");
  // Only the first word of "list [flags]" appears in the help path.
  Command& list = root.add(Command::make("expenses")).add(Command::make("list [flags]"));

  Err e = usagef(list, "--limit must be between 1 and {}, not {}", 200, quote("0x"));
  const output::Error* rec = output::recordOf(e);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Code, 2);
  EXPECT_EQ(rec->Msg,
            "--limit must be between 1 and 200, not \"0x\" (see `budgora expenses list --help`)");
  EXPECT_EQ(rec->Hint, "fix the command line");
  EXPECT_EQ(e.message(), rec->Msg);

  Err e2 = usageError(root, Err("bad"));
  rec = output::recordOf(e2);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Msg, "bad (see `budgora --help`)");
}

TEST(Usage, OneOfFlag) {
  auto root = Command::make("budgora");
  auto list = Command::make("list");
  // Taken before the move, after which `list` can no longer be relied on to point at the command.
  Command& cmd = *list;
  root->add(std::move(list));
  const std::vector<std::string> owners{"mine", "other", "all"};
  for (const char* ok : {"mine", "other", "all"})
    EXPECT_TRUE(oneOfFlag(cmd, "owner", ok, owners).has_value()) << ok;
  // Matching is exact, and an empty value is refused rather than read as a flag left out.
  for (const char* bad : {"Mine", "", " all", "others"}) {
    Result<> r = oneOfFlag(cmd, "owner", bad, owners);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_TRUE(r.error().message().starts_with("--owner must be mine, other or all"))
        << r.error().message();
    const output::Error* rec = output::recordOf(r.error());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Code, 2);
  }
  Result<> two = oneOfFlag(cmd, "group", "x", {"living", "business"});
  ASSERT_FALSE(two.has_value());
  EXPECT_TRUE(two.error().message().starts_with("--group must be living or business"));
}
