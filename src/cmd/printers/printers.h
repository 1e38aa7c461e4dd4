// Printers that more than one group prints with: the expense table (expenses
// and home), the reports (the budget command shows one of them) and the
// alerts (home and the alerts command). Pure: what they print comes from
// what they are handed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/kit/kit.h"
#include "cmd/kit/screen.h"
#include "format/format.h"

namespace budgora::cmd::printers {

// "42%": a share (1 being all) times 100, rounded half away from zero.
std::string percent(double share);

// A report answer under its id: the heading "Title · Month", then the id's
// layout. An id without a layout prints the heading only. `cats` (by id)
// names the categories of the expense table of "biggest".
void printReport(const kit::screen& s, std::string_view id, const jsonx::Value& report);
void printReport(const kit::screen& s, std::string_view id, const jsonx::Value& report,
                 const std::map<std::string, jsonx::Value>& cats);

// The report ids, in the order of the help text, the error message and completion.
const std::vector<std::string>& reportIds();

// The cash flow month by month, its averages, money at hand and runway.
void printTimeline(const kit::screen& s, const jsonx::Value& timeline);
// The months ahead from the start, with the planned items and the notes.
void printProjection(const kit::screen& s, const jsonx::Value& projection);

// A share sent as a decimal number (1 being all) times 100, rounded to a whole
// number with halves away from zero, worked out on its digits so that 0.255
// is 26 and -0.256 is -26; nullopt when it is absent or not a number.
std::optional<std::string> wholePercent(const jsonx::Value& share);
// "25%" of the share, or "—" when there is none.
std::string percentOr(const jsonx::Value& share);

// Two amounts as decimal texts compared exactly: negative, zero or positive;
// nullopt when either is not a plain decimal.
std::optional<int> compareAmounts(std::string_view a, std::string_view b);

// "—", "settled", "owes you €12.00" or "you owe €12.50" (no colour).
std::string balanceWords(std::string_view balance, std::string_view currency);
// The same, red when the user owes and green when the person does.
cell balanceText(const ui::Term& t, std::string_view balance, std::string_view currency);

// Alert objects ("kind", "message"), each line after `indent`.
void printAlerts(const kit::screen& s, const jsonx::Array& alerts, std::string_view indent);

// "●Groceries" with the category's dot, or "—".
cell categoryCell(const ui::Term& t, const std::map<std::string, jsonx::Value>& cats,
                  const std::string& id);

// The expense table: date, description, category, amount, id.
void expenseTable(const kit::screen& s, const jsonx::Array& items, std::string_view currency,
                  const std::map<std::string, jsonx::Value>& cats);

}  // namespace budgora::cmd::printers
