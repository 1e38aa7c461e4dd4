// `reports`: the service's monthly reports, listed, and one shown in its own
// layout. Every figure is the service's.
#include <fmt/format.h>

#include <algorithm>

#include "cmd/printers/printers.h"
#include "cmd/reports/reports.h"

namespace budgora::cmd {

namespace reports {

// A failed month check returns at once, so when both values are wrong the error names the month.
// Nothing is requested here; the result is just the path and its query.
Result<std::string> reportPath(const Command& c, std::string_view id, std::string_view month) {
  TRY(kit::checkMonth(c, "month", month));
  const auto& ids = printers::reportIds();
  if (std::ranges::find(ids, id) == ids.end())
    return fail(usagef(c, "unknown report {}; ids: {}", quote(id), fmt::join(ids, ", ")));
  // The id is put into the path without escaping, which relies on it having just matched an entry
  // of reportIds() exactly.
  return "reports/" + std::string(id) + query({"month", month});
}

// The lookups go unnamed because the table needs none of them; the parameter is there to fit the
// printer that the group's list takes.
void printList(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const ui::Term& t = s.out();
  table tb{.headers = {"ID", "TITLE", "WHAT IT SHOWS"}, .rows = {}, .right = {}};
  for (const jsonx::Value& it : jsonx::List(answer, "items"))
    tb.rows.push_back({styled(t, &ui::Term::Accent, jsonx::Str(it, "id")), jsonx::Str(it, "title"),
                       jsonx::Str(it, "summary")});
  tb.print(s.stream(), t);
  s.flush();
}

}  // namespace reports

namespace {

using namespace reports;

const kit::resource kReports{.noun = "report", .path = "reports", .item = "report"};

// The ids come from the same list that reportPath checks against, so the help text and the
// accepted ids cannot drift apart.
std::string groupLong() {
  return fmt::format(
      "Reports. With no subcommand it lists them; `budgora reports show <id>` shows one.\n"
      "Ids: {}.\n"
      "projection is always the next 12 months from today (--month does not apply); for what-ifs "
      "use\n"
      "`budgora projection`, and `budgora timeline` for cash flow over other spans.",
      fmt::join(printers::reportIds(), ", "));
}

constexpr const char* kExample =
    "  budgora reports\n"
    "  budgora reports show trend-12\n"
    "  budgora reports show by-category --month 2026-10 --json";

std::unique_ptr<Command> newShowCmd() {
  auto c = Command::make("show <id>", "Show one report for a month");
  // The string belongs to the command, not to this function. The run callback below holds it by
  // reference and is called after this function has returned, when a local variable would be gone.
  auto& month = c->own<std::string>();
  c->flag(month, "month", "the month, YYYY-MM (default: this month)");
  // Guarantees the single argument that the callback reads as args[0] without a check of its own.
  c->args(exactly(1));
  c->run(run([&month](const Context& ctx, app& a, Command& cmd,
                      std::vector<std::string> args) -> Result<> {
    const std::string id = args[0];
    // A bad month or id leaves here with its usage error, before showItem is called.
    const std::string path = TRY(reportPath(cmd, id, month));
    // Only the expense table of "biggest" names categories.
    const kit::need needs = id == "biggest" ? kit::need::categories : kit::need::none;
    // The id is captured by value, so the printer has its own copy to choose the layout with. The
    // categories reach it through l.categories, which is why `needs` has to ask for them for a
    // report that names any.
    return kit::showItem(ctx, a, "Loading the report", path, "", needs,
                         [id](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l) {
                           printers::printReport(s, id, v, l.categories);
                         });
  }));
  return c;
}

}  // namespace

// The bare group and its list share one fixed path and printList, and take no flags; a month can
// be given only to `show`.
std::unique_ptr<Command> newReportsCmd() {
  return kit::group(kReports, "reports",
                    "The reports (by category, budget vs actual, trends, merchants, recurring, "
                    "people, cash flow, projection, …)")
      .aliases({"report"})
      .longHelp(groupLong())
      .example(kExample)
      .list<kit::noFlags>({.label = "Loading",
                           .path = [](const Context&, const app&, const Command&,
                                      const kit::noFlags&) -> Result<std::string> {
                             return std::string("reports");
                           },
                           .print = printList},
                          "List the reports")
      .command(newShowCmd())
      .build();
}

}  // namespace budgora::cmd
