// `home`: the month at a glance, as the app's Home screen shows it.
#include "cmd/home/home.h"

namespace budgora::cmd {

namespace {

constexpr const char* kLong =
    "This month as the app's Home screen shows it: income, living and business spending, the\n"
    "monthly (living) budget and what is left of it, the business budget, spending per\n"
    "category, the last 7 days of expenses, \"Not mine\" spending apart, alerts (current month\n"
    "only), and today's net worth and available wealth when you have assets. --month YYYY-MM\n"
    "shows another month.";

constexpr const char* kExample =
    "  budgora home\n"
    "  budgora home --month 2026-10 --json";

}  // namespace

std::unique_ptr<Command> newHomeCmd() {
  auto c = Command::make(
      "home", "This month at a glance: income, living and business spending, budget, left, alerts");
  c->longHelp(kLong).example(kExample);
  // Owned by the command because the lambda reads it by reference when the command runs, after
  // this function has returned. It stays empty when --month is not given.
  auto& month = c->own<std::string>();
  c->flag(month, "month", "the month, YYYY-MM (default: this month)");
  c->args(noArgs());
  c->run(
      run([&month](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
        // A badly formed month is refused here, before the request is made.
        TRY(kit::checkMonth(cmd, "month", month));
        // No lookups are asked for: printHome ignores them, since the answer itself carries the
        // currency and the categories, with their names and colours.
        return kit::showItem(ctx, a, "Loading your month", "home" + query({"month", month}), "",
                             kit::need::none, home::printHome);
      }));
  return c;
}

}  // namespace budgora::cmd
