// The market data, exchange rate and net worth commands: requests built from
// the arguments (pure, testable without a server) and their printers.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::market {

// The search text: the arguments joined with " " and trimmed, 1 to 40 characters.
Result<std::string> searchText(const Command& c, const std::vector<std::string>& args);
// The symbols of `quote`: each argument split at ",", trimmed, upper-cased;
// 1 to 20 of them.
Result<std::vector<std::string>> quoteSymbols(const Command& c,
                                              const std::vector<std::string>& args);
// The asked symbols no item of the answer has.
std::vector<std::string> missingSymbols(const std::vector<std::string>& asked,
                                        const jsonx::Value& answer);
// "+1.50%" of a price against the previous close, coloured by its sign; "—"
// when there is no previous close above zero.
cell changeCell(const ui::Term& t, const jsonx::Value& quote);

void printSearch(const kit::screen& s, const jsonx::Value& answer, std::string_view text);
void printQuotes(const kit::screen& s, const jsonx::Value& answer);
void printNetWorth(const kit::screen& s, const jsonx::Value& answer);

}  // namespace budgora::cmd::market
