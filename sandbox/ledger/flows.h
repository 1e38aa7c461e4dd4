// Money over months, in hundredths: what the timeline, the projection, the
// alerts and the reports are computed from. Income is the "income" list;
// spending is the user's own expenses (refunds subtract, "not mine" left
// out), living or business by the category's group; money at hand is the
// accounts' latest balances moved by the income and spending recorded after them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox::flows {

// "YYYY-MM" arithmetic on real months; a month before 0001-01 or after
// 9999-12 is held at that end.
std::string addMonths(std::string_view month, int by);
int daysInMonth(std::string_view month);
std::string lastDay(std::string_view month);

// a / b rounded to the nearest whole number, halves away from zero (b > 0).
int64_t divRound(int64_t a, int64_t b);
// An amount with an optional leading "-"; nullopt for anything else.
std::optional<int64_t> signedAmount(std::string_view text);
// Hundredths as decimal text with two decimals ("-12.50").
std::string amount(int64_t minor);
// `minor` of `from` in `to`, at the table rate; nullopt without one.
std::optional<int64_t> inCurrency(int64_t minor, std::string_view from, std::string_view to);

struct Month {
  std::string month;
  std::map<std::string, int64_t> incomeByKind;
  int64_t income = 0, living = 0, business = 0;
  int64_t spending() const { return living + business; }
  int64_t net() const { return income - living - business; }
};

// The figures of one month.
Month monthOf(const Ledger& l, std::string_view month);

struct Average {
  int basis = 0;  // complete months
  int64_t income = 0, living = 0, business = 0;
  int64_t net() const { return income - living - business; }
};
// The average of the `basis` months ending with `last`, each figure rounded
// to hundredths on its own.
Average averageOf(const Ledger& l, std::string_view last, int basis);

// The accounts' latest balances in the main currency: checking, savings,
// investment and cash are money at hand, a card's balance is debt; archived
// accounts and "other" ones are left out.
struct Holdings {
  bool any = false;  // at least one balance counted
  int64_t liquid = 0, cardDebt = 0;
  std::string asOf;  // the newest balance's day ("" when none has one)
  std::set<std::string> notConverted;
};
Holdings holdingsOf(const Ledger& l, const std::string& main);

// The day-by-day change of money at hand (income in, own spending out), for
// moving a balance from its day to another.
class DailyNet {
 public:
  explicit DailyNet(const Ledger& l);
  // The change from the end of `from` to the end of `to` (negative when `to` is earlier).
  int64_t between(std::string_view from, std::string_view to) const;

 private:
  int64_t upTo(std::string_view day) const;  // every day up to and including `day`
  std::vector<std::pair<std::string, int64_t>> cumulative_;
};

// The profile's rough monthly income, when one is set.
std::optional<int64_t> profileIncome(const Ledger& l);

}  // namespace budgora::sandbox::flows
