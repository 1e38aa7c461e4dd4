// The three computed views of where the money goes and is going: the cash
// flow month by month (timeline), the months ahead (projection) and what needs
// a look now (alerts). The reports "cash-flow" and "projection" are the first
// two under a report's heading.
#pragma once

#include <optional>
#include <string>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/collections.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

struct TimelineAsk {
  int months = 12;   // 1-36
  std::string last;  // YYYY-MM
  int basis = 3;     // complete months the averages use: 3 or 6
};
// months, month and basis of a query, each checked; the message names the parameter.
Result<TimelineAsk> timelineAsk(const Query& q, const std::string& today);
jsonx::Object timelineJSON(const State& st, const TimelineAsk& ask);

struct ProjectionAsk {
  int months = 12;  // 1-24
  int basis = 3;
  std::optional<int64_t> income, spending, start;  // what-ifs, hundredths
};
Result<ProjectionAsk> projectionAsk(const Query& q);
jsonx::Object projectionJSON(const State& st, const ProjectionAsk& ask);

// How long the money at hand lasts at the average pace of the `basis`
// complete months before this one.
struct Runway {
  std::optional<int64_t> tenthsOfMonths;  // set only when burning money with income known
  int64_t liquid = 0, monthlyOutflow = 0;
  std::string incomeSource;  // "recorded", "profile" or "none"
};
Runway runwayOf(const State& st, int basis);
// "4.2": tenths of months as text.
std::string tenths(int64_t t);

jsonx::Array alertItems(const State& st);

}  // namespace budgora::sandbox
