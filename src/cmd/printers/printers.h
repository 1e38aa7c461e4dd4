// Printers that more than one group prints with: the expense table (expenses
// and home), the reports (the budget command shows one of them) and the
// alerts (home and the alerts command). Pure: what they print comes from
// what they are handed.
#pragma once

#include <string>
#include <string_view>

#include <map>

#include "cmd/kit/kit.h"
#include "cmd/kit/screen.h"
#include "format/format.h"

namespace budgora::cmd::printers {

// "42%": a share (1 being all) times 100, rounded half away from zero.
std::string percent(double share);

// A report answer under its id: the heading "Title · Month", then the id's
// layout. An id without a layout prints the heading only.
void printReport(const kit::screen& s, std::string_view id, const jsonx::Value& report);

// Alert objects ("kind", "message"), each line after `indent`.
void printAlerts(const kit::screen& s, const jsonx::Array& alerts, std::string_view indent);

// "●Groceries" with the category's dot, or "—".
cell categoryCell(const ui::Term& t, const std::map<std::string, jsonx::Value>& cats,
                  const std::string& id);

// The expense table: date, description, category, amount, id.
void expenseTable(const kit::screen& s, const jsonx::Array& items, std::string_view currency,
                  const std::map<std::string, jsonx::Value>& cats);

}  // namespace budgora::cmd::printers
