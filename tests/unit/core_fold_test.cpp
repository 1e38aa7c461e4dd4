#include <gtest/gtest.h>

#include "core/fold.h"

using namespace budgora;

TEST(Fold, EqualFoldMatchesNamesAcrossCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Groceries", "groceries", true},
      {"EATING OUT", "Eating out", true},
      {"Épicerie", "éPICERIE", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"ς", "Σ", true},              // final sigma folds with sigma
      {"ſ", "S", true},              // long s folds with s
      {"\u212a", "k", true},         // the Kelvin sign folds with k
      {"Straße", "STRASSE", false},  // simple folding keeps one letter for one
      {"Groceries", "Groceries ", false},
      {"abc", "ab", false},
      {"", "", true},
      {"caf\xff", "CAF\xff", true},  // a stray byte must equal itself
      {"caf\xff", "caf\xfe", false},
  };
  for (const auto& k : cases) EXPECT_EQ(equalFold(k.a, k.b), k.equal) << k.a << " / " << k.b;
}

TEST(Fold, LowerUnicodeKeepsBytesItCannotRead) {
  EXPECT_EQ(lowerUnicode("3F2C9A1E-AB"), "3f2c9a1e-ab");
  EXPECT_EQ(lowerUnicode("ÀÉÎ Ω"), "àéî ω");
  EXPECT_EQ(lowerUnicode("A\xff\xc3Z"), "a\xff\xc3z");
}
