// The monthly reports: each computed from the ledger for one month, in
// hundredths, under `id`, `title`, `month` and `currency`.
#pragma once

#include <string>

#include "jsonx/jsonx.h"
#include "sandbox/state.h"

namespace budgora::sandbox::reports {

// The members of one report after the common ones.
jsonx::Object byCategory(const State& st, const std::string& month);
jsonx::Object monthVsLast(const State& st, const std::string& month);
jsonx::Object trend12(const State& st, const std::string& month);
jsonx::Object dailyPace(const State& st, const std::string& month);
jsonx::Object topMerchants(const State& st, const std::string& month);
jsonx::Object biggest(const State& st, const std::string& month);
jsonx::Object recurring(const State& st, const std::string& month);
jsonx::Object notMine(const State& st, const std::string& month);
jsonx::Object people(const State& st, const std::string& month);

// The user's own expenses of a month, newest first.
std::vector<const Expense*> mineIn(const Ledger& l, std::string_view month);
// The overall monthly budget (living and business), when either is set.
std::optional<int64_t> overallBudget(const Ledger& l);

}  // namespace budgora::sandbox::reports
