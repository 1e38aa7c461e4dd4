// The list of reports and GET reports/{id}: each report's figures under the
// members every report has. budget-vs-actual is answered by the budget's own
// route; cash-flow and projection are the timeline and the projection.
#include <functional>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/outlook.h"
#include "sandbox/ledger/reports.h"

namespace budgora::sandbox {
namespace {

using Body = std::function<jsonx::Object(const State&, const std::string& month)>;

// One row of the table that drives both the list reply and the routes.
struct Report {
  std::string id, title, summary;
  Body body;  // empty: another route answers it
};

// Gives timelineJSON the signature of Body, so the table can hold it beside the functions that
// take only a month.
jsonx::Object cashFlow(const State& st, const std::string& month) {
  return timelineJSON(st, TimelineAsk{12, month, 3});
}

// Always the twelve months from today, whatever the month.
jsonx::Object nextMonths(const State& st, const std::string&) {
  return projectionJSON(st, ProjectionAsk{});
}

// Built on the first call and kept until the program ends. The route handlers hold references to
// its elements, so the vector must stay unchanged once built. Its order is the order in which the
// list shows the reports.
const std::vector<Report>& all() {
  static const std::vector<Report> kAll = {
      {"by-category", "Spending by category", "Where the month's money went, category by category",
       reports::byCategory},
      {"budget-vs-actual", "Budget vs actual", "Each budget against what was spent", nullptr},
      {"month-vs-last", "This month vs last", "Each category against the month before",
       reports::monthVsLast},
      {"trend-12", "12-month trend",
       "Spending month by month over the last year, against the budget", reports::trend12},
      {"daily-pace", "Daily pace", "Spending day by day against the budget's even pace",
       reports::dailyPace},
      {"top-merchants", "Top merchants", "The descriptions the most money went to",
       reports::topMerchants},
      {"biggest", "Biggest expenses", "The month's largest single expenses", reports::biggest},
      {"recurring", "Recurring charges", "Charges seen in at least 3 of the last 6 months",
       reports::recurring},
      {"not-mine", "Not mine", "Spending for other people, by person and card", reports::notMine},
      {"people", "People", "Who owes you, and what the month changed", reports::people},
      {"cash-flow", "Cash flow", "Income, spending, net and money at hand over 12 months",
       cashFlow},
      {"projection", "Projection", "Money at hand over the next 12 months", nextMonths},
  };
  return kAll;
}

// Lists each row whether or not it has a body, so budget-vs-actual appears here as well.
Reply list(Call&) {
  jsonx::Array items;
  for (const Report& r : all()) {
    jsonx::Object o;
    o.append("id", r.id);
    o.append("title", r.title);
    o.append("summary", r.summary);
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  return json(200, std::move(doc));
}

// Needs a report with a body, because calling an empty std::function throws; addReportRoutes
// registers only such reports.
Reply show(const Report& r, Call& c) {
  // A month that cannot be read ends the request with 400 before any figures are computed.
  auto month = monthParam(c.query, c.st.nowMs());
  if (!month) return apiError(400, "VALIDATION", month.error().message());
  jsonx::Object doc;
  doc.append("id", r.id);
  doc.append("title", r.title);
  doc.append("month", *month);
  doc.append("currency", c.st.mainCurrency());
  // The common members are already in place, so a figure with the same name, such as a second
  // "month", is dropped and not written twice. The values can be moved because figures is a local
  // result.
  jsonx::Object figures = r.body(c.st, *month);
  for (auto& [key, value] : figures.members())
    if (!doc.contains(key)) doc.append(key, std::move(value));
  return json(200, std::move(doc));
}

}  // namespace

void addReportRoutes(Router& r) {
  r.add("GET", "/api/v1/reports", list);
  // The handler captures a reference to the table's element, not to a copy; that works because
  // all() returns a static vector.
  for (const Report& report : all())
    if (report.body)
      r.add("GET", "/api/v1/reports/" + report.id, [&report](Call& c) { return show(report, c); });
  // Looks nothing up: it replies 404 with the id captured from the path.
  r.add("GET", "/api/v1/reports/{id}",
        [](Call& c) { return apiError(404, "NOT_FOUND", "no report " + c.captures.at(0)); });
}

}  // namespace budgora::sandbox
