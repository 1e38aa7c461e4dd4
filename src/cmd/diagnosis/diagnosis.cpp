// `timeline`, `projection` and `alerts`: where the money went month by month,
// where it is going, and what needs a look now. The service computes them;
// these commands word them.
#include "cmd/diagnosis/diagnosis.h"
#include "cmd/printers/printers.h"

namespace budgora::cmd {

namespace {

using namespace diagnosis;

constexpr const char* kTimelineLong =
    "Cash flow per month for the last --months months ending at --month: income by kind,\n"
    "living and business spending, net (income - living - business), the savings rate and\n"
    "the money at hand at each month's end; then the averages over 3 or 6 complete months\n"
    "(--basis) and the runway (money at hand / average monthly outflow, when net is negative).";

constexpr const char* kTimelineExample =
    "  budgora timeline\n"
    "  budgora timeline --months 24 --basis 6 --json";

constexpr const char* kProjectionLong =
    "The money at hand month by month from today's balances (or --start), adding the average\n"
    "monthly income and spending of the last 3 or 6 complete months (--basis), or what-if\n"
    "figures for income and spending (--income, --spending: main currency, per month), plus\n"
    "planned items (`budgora planned`). It shows the month the money would go below zero, if any.";

constexpr const char* kProjectionExample =
    "  budgora projection\n"
    "  budgora projection --income 0 --months 24        # what if income stopped?\n"
    "  budgora projection --spending 9000 --start 150000 --json";

// Builds a view command from three parts: bind declares the flags, path checks them and makes the
// route, and print words the answer. The flags are bound now, while path runs only when the
// command does, once f holds what the user typed.
template <class F>
std::unique_ptr<Command> viewCmd(std::unique_ptr<Command> c, void (*bind)(Command&, F&),
                                 Result<std::string> (*path)(const Command&, const F&),
                                 std::string label,
                                 void (*print)(const kit::screen&, const jsonx::Value&)) {
  // The flag record lives in the command, because the run lambda keeps a reference to it long
  // after this function has returned. The function pointers and the label are captured by value
  // for the same reason.
  auto& f = c->own<F>();
  bind(*c, f);
  c->args(noArgs());
  c->run(run([&f, path, label, print](const Context& ctx, app& a, Command& cmd,
                                      std::vector<std::string>) -> Result<> {
    // A flag that fails its check returns here, before anything is requested.
    const std::string route = TRY(path(cmd, f));
    // showItem hands its printer a set of lookups. These printers take none, so the small lambda
    // drops that argument, and need::none asks for none to be loaded.
    return kit::showItem(
        ctx, a, label, route, "", kit::need::none,
        [print](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) { print(s, v); });
  }));
  return c;
}

}  // namespace

// Everything particular to the command is set before viewCmd is called, since c is moved into it
// and must not be used here afterwards.
std::unique_ptr<Command> newTimelineCmd() {
  auto c = Command::make("timeline",
                         "Cash flow month by month: income, living, business, net, savings rate, "
                         "money at hand, runway");
  c->aliases({"cash-flow", "cashflow"}).longHelp(kTimelineLong).example(kTimelineExample);
  return viewCmd<timelineFlags>(std::move(c), bindTimeline, timelinePath, "Loading",
                                printers::printTimeline);
}

std::unique_ptr<Command> newProjectionCmd() {
  auto c = Command::make(
      "projection",
      "The next months' money at hand, with what-ifs (income, spending, start balance)");
  c->longHelp(kProjectionLong).example(kProjectionExample);
  // The template argument ties bindProjection and projectionPath to the same record; passing a
  // function made for timelineFlags would not compile.
  return viewCmd<projectionFlags>(std::move(c), bindProjection, projectionPath, "Projecting",
                                  printers::printProjection);
}

// With no flags there is no record to own and no path to check, so this command skips viewCmd and
// calls showItem with a fixed route. printAlerts already takes the lookups argument, so it is
// passed directly, with no lambda around it.
std::unique_ptr<Command> newAlertsCmd() {
  auto c = Command::make("alerts",
                         "What needs a look now: spending jumps, renewals soon, balances owed that "
                         "grew, short runway");
  c->args(noArgs());
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string>) -> Result<> {
    return kit::showItem(ctx, a, "Loading", "alerts", "", kit::need::none, printAlerts);
  }));
  return c;
}

}  // namespace budgora::cmd
