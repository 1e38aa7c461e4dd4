// Printers that more than one group prints with: the reports (the budget
// command shows one of them) and the alerts (home and the alerts command).
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"
#include "format/format.h"

namespace budgora::cmd::kit {

// "42%": a share (1 being all) times 100, rounded half away from zero.
std::string percent(double share);

// A report answer under its id: the heading "Title · Month", then the id's
// layout. An id without a layout prints the heading only.
void printReport(const app& a, std::string_view id, const jsonx::Value& report);

// Alert objects ("kind", "message"), each line after `indent`.
void printAlerts(const app& a, const jsonx::Array& alerts, std::string_view indent);

}  // namespace budgora::cmd::kit
