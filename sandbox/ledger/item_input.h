// Reading write bodies into the ledger's JSON items (income, planned items):
// each member with its type and the ledger's rules checked, the first bad
// member named in the message. The message texts are the expenses' too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::sandbox {

class Ledger;

inline constexpr size_t kMaxDescription = 1000;
inline constexpr size_t kMaxNote = 10000;

bool blankText(std::string_view s);
// A bounded copy of outside input for a message, never cut inside a UTF-8 sequence.
std::string shownText(std::string_view s);
// "<member> <why>".
Err invalidMember(std::string_view member, std::string_view why);
// A positive decimal text with at most two decimals, in hundredths.
Result<int64_t> positiveAmount(std::string_view key, const jsonx::Value& v);

// An amount typed in `currency` as the main currency sees it: the converted
// amount, and the typed one with its rate when the currencies differ (rate 0
// when they do not).
struct Converted {
  int64_t amount = 0;
  std::string originalCurrency;
  int64_t originalAmount = 0;
  int64_t fxRate = 0;
};
Result<Converted> convertAmount(int64_t typed, const std::string& currency,
                                const std::string& main);
// Puts a conversion in a stored item: `amount`, and `originalCurrency`,
// `originalAmount` and `fxRate` when the currencies differ (removed otherwise).
void setConverted(jsonx::Object& item, const Converted& c);

// The members of one body applied to an item; a missing member leaves the
// item as it is, except that create requires what it must have.
class ItemInput {
 public:
  ItemInput(const jsonx::Object& body, bool creating) : body_(body), creating_(creating) {}

  // A text that is not blank, at most `max` bytes.
  Result<> text(jsonx::Object& item, std::string_view key, size_t max);
  // A free text that null or blank clears (kept as null).
  Result<> note(jsonx::Object& item, std::string_view key, size_t max);
  // A real day, YYYY-MM-DD.
  Result<> day(jsonx::Object& item, std::string_view key);
  // One of `choices`; on create `fallback` when missing.
  Result<> choice(jsonx::Object& item, std::string_view key,
                  const std::vector<std::string>& choices, std::string_view fallback);
  // An account of the ledger; null or "" unlinks (kept as null).
  Result<> account(jsonx::Object& item, std::string_view key, const Ledger& l);
  // The typed amount in hundredths and its currency (of the table), each when
  // given; the amount is required on create.
  struct Typed {
    std::optional<int64_t> amount;
    std::optional<std::string> currency;
  };
  Result<Typed> money(std::string_view amountKey, std::string_view currencyKey);

  bool creating() const { return creating_; }
  // How many members of the body were read.
  int applied() const { return applied_; }

 private:
  const jsonx::Value* get(std::string_view key);
  // A text or null member of at most `max` bytes: nullopt when missing, a
  // null pointer inside for null.
  Result<std::optional<const std::string*>> textOrNull(std::string_view key, size_t max);

  const jsonx::Object& body_;
  bool creating_;
  int applied_ = 0;
};

// "a", "b" and "c" quoted and joined for a message: "\"a\", \"b\" or \"c\"".
std::string choiceList(const std::vector<std::string>& choices);

}  // namespace budgora::sandbox
