// The reports group: the list of reports and one report for a month. The
// path of a report (pure, testable without a server) and the list's printer.
#pragma once

#include <string>

#include "cmd/kit/group.h"

namespace budgora::cmd::reports {

// The month's check, then the id's (exact: "Trend-12" is not "trend-12"),
// then "reports/<id>?month=<month>".
Result<std::string> reportPath(const Command& c, std::string_view id, std::string_view month);

// ID, TITLE, WHAT IT SHOWS.
void printList(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::reports
