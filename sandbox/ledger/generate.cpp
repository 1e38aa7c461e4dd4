// Generated expenses for demos and benchmarks: varied, plausible, and the same
// for the same seed (on the same day: they are spread over the 24 months
// before today).
#include <time.h>

#include <array>
#include <unordered_set>

#include "sandbox/control/control.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// Builds made-up expenses and hands them to the ledger in a single append. The path runs from the
// count check to a weighted template choice, then to the name, amount, category and optional
// extras of each expense. One Rng supplies the random choices, so the order and number of draws
// are part of the result: a draw added or moved changes what follows it for the same seed.
constexpr int64_t kMaxGenerated = 200'000;
constexpr int64_t kSpanDays = 730;

// splitmix64: small, fast and good enough for made-up spending.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    // Only the stepped state is kept; the mixing below works on the copy z.
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough in [lo, hi].
  int64_t range(int64_t lo, int64_t hi) {
    // Both ends are included: range(1, 6) takes a remainder of 0 to 5 and adds 1. hi must not be
    // below lo, since hi = lo - 1 would divide by zero.
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool chance(int percent) { return range(1, 100) <= percent; }

 private:
  uint64_t s_;
};

// Amount limits are inclusive and in hundredths. The weight is a share of the sum of weights.
struct Template {
  const char* category;
  std::array<const char*, 4> names;
  int64_t minCents, maxCents;
  int weight;
};

// The weights add up to 100, so each reads as a percentage, but pick sums them itself and other
// totals work too.
constexpr std::array<Template, 11> kTemplates{{
    {"Groceries", {"Supermarket", "Bakery", "Farmers market", "Butcher"}, 800, 12000, 22},
    {"Eating out", {"Coffee", "Lunch", "Dinner out", "Pizza"}, 250, 6000, 18},
    {"Transport", {"Metro card", "Taxi", "Fuel", "Train ticket"}, 200, 8000, 12},
    {"Housing", {"Rent", "Home repairs", "Furniture", "Cleaning supplies"}, 1500, 120000, 4},
    {"Bills", {"Electricity", "Internet", "Phone plan", "Water"}, 2000, 15000, 8},
    {"Health", {"Pharmacy", "Dentist", "Gym membership", "Doctor visit"}, 500, 15000, 6},
    {"Shopping", {"Clothes", "Books", "Electronics", "Shoes"}, 1000, 30000, 10},
    {"Travel", {"Hotel", "Flight", "Museum tickets", "Car rental"}, 3000, 90000, 4},
    {"Leisure", {"Cinema", "Concert", "Streaming", "Board games"}, 500, 8000, 8},
    {"Work",
     {"Coworking day", "Software licence", "Office supplies", "Client lunch"},
     500,
     25000,
     5},
    {"Other", {"Haircut", "Post office", "Donation", "Laundry"}, 300, 5000, 3},
}};

constexpr std::array<const char*, 6> kNotes{"split with Ana", "paid in cash",
                                            "weekly shop",    "receipt in the drawer",
                                            "birthday",       "reimbursable"};

const Template& pick(Rng& rng) {
  int total = 0;
  for (const auto& t : kTemplates) total += t.weight;
  // Subtracts weights until the draw is used up. A draw of 41 leaves 19 after Groceries (22), 1
  // after Eating out (18) and falls below zero at Transport (12).
  int64_t r = rng.range(1, total);
  for (const auto& t : kTemplates)
    if ((r -= t.weight) <= 0) return t;
  return kTemplates.back();
}

// Today in local time, as days since the epoch.
int64_t today(const State& st) {
  time_t t = Clock::to_time_t(st.now());
  struct tm tm {};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, hence the two corrections.
  return calendar::daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                 static_cast<unsigned>(tm.tm_mday));
}

// The first category of that name wins; if there is none, the expense goes to the ledger's other
// category.
std::string categoryNamed(const Ledger& l, const char* name) {
  for (const auto& c : l.items("categories"))
    if (textOf(c, "name") == name) return textOf(c, "id");
  return l.otherCategoryId();
}

}  // namespace

Result<int64_t> generateExpenses(State& st, int64_t count, uint64_t seed) {
  // Refused before anything is touched. Zero is allowed and returns 0.
  if (count < 0 || count > kMaxGenerated)
    return fail("\"expenses\" must be 0-" + std::to_string(kMaxGenerated));
  Ledger& l = st.ledger;
  const std::string main = st.mainCurrency();
  const int64_t day0 = today(st);
  // These point into the ledger's own items, so accounts must not be added or removed while the
  // loop runs.
  std::vector<const jsonx::Object*> accounts;
  for (const auto& a : l.items("accounts"))
    if (!flagOf(a, "archived")) accounts.push_back(&a);

  // Mixing in the number already there keeps a second run from repeating the first.
  Rng rng(seed * 0x2545F4914F6CDD1Dull + l.expenses().size());
  std::vector<Expense> made;
  made.reserve(static_cast<size_t>(count));
  // Ids made in this run. findExpense can't see them, because nothing reaches the ledger before
  // the append at the end.
  std::unordered_set<std::string> fresh;
  fresh.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const Template& t = pick(rng);
    Expense e;
    do {
      // Drawn in its own statement because C++ leaves the order of argument evaluation open; two
      // next() calls in one argument list could swap the halves between compilers.
      uint64_t hi = rng.next();
      e.id = uuidFromBits(hi, rng.next());
    } while (l.findExpense(e.id) || !fresh.insert(e.id).second);
    // 0 to 729 days back, so today counts as one of the 730.
    const int64_t day = day0 - rng.range(0, kSpanDays - 1);
    e.occurredOn = calendar::civilFromDays(day);
    // Recorded during the day; today's only in its first minutes, so not in the future.
    const int64_t second = day == day0 ? rng.range(0, 600) : rng.range(8 * 3600, 21 * 3600);
    e.createdAt = e.updatedAt = (day * 86400 + second) * 1000;
    e.description = t.names[static_cast<size_t>(rng.range(0, 3))];
    e.categoryId = categoryNamed(l, t.category);
    e.source = "seed";
    int64_t typed = rng.range(t.minCents, t.maxCents);
    e.amount = typed;
    if (rng.chance(7)) {
      const char* cur = rng.chance(66) ? "USD" : "GBP";
      const std::optional<int64_t> rate = money::rate(cur, main);
      // A missing rate or a failed conversion gives 0, and the expense then stays a plain one in
      // the main currency.
      const int64_t converted = rate ? money::convert(typed, *rate).value_or(0) : 0;
      if (cur != main && converted > 0) {
        e.amount = converted;
        e.originalCurrency = cur;
        e.originalAmount = typed;
        // A converted amount above zero implies that the rate exists, so reading it here is sound.
        e.fxRate = *rate;
      }
    }
    if (rng.chance(4)) e.kind = "refund";
    if (rng.chance(20))
      e.note = kNotes[static_cast<size_t>(rng.range(0, static_cast<int64_t>(kNotes.size()) - 1))];
    // With no open account the chance is not drawn at all, so the same seed gives different
    // expenses with and without accounts.
    if (!accounts.empty() && rng.chance(55)) {
      const jsonx::Object& a =
          *accounts[static_cast<size_t>(rng.range(0, static_cast<int64_t>(accounts.size()) - 1))];
      e.accountId = textOf(a, "id");
      e.cardLast4 = textOf(a, "last4");
    }
    if (rng.chance(3)) {
      e.owner = "other";
      e.otherLabel = rng.chance(50) ? "Ana" : "Leo";
    }
    // Wrapped in string_view to compare the text; two plain char pointers would compare addresses.
    if ((t.category == std::string_view("Shopping") || t.category == std::string_view("Travel")) &&
        rng.chance(10)) {
      e.installmentTotal = rng.range(2, 12);
      e.installmentNo = rng.range(1, e.installmentTotal);
    }
    made.push_back(std::move(e));
  }
  l.append(std::move(made));
  return count;
}

}  // namespace budgora::sandbox
