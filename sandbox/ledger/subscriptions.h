// Subscriptions: the monthly equivalents, totals, last charges and
// suggestions the service computes from the stored subscriptions and the
// user's own expenses, exact in hundredths.
#pragma once

#include <string>
#include <string_view>

#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

// The subscription as the API answers it: the stored members with
// `monthlyAmount` (its currency), `monthlyMain` ("" without a rate), `group`,
// `lastCharge` (when a charge matches) and `chargedAfterCancel`.
jsonx::Object subscriptionJSON(const Ledger& l, const jsonx::Object& s, const std::string& main);
// `totals` of the listing: every active subscription, whatever the filter.
jsonx::Object subscriptionTotals(const Ledger& l, const std::string& main);
// Repeated expenses of one description and amount that no subscription covers.
jsonx::Array suggestions(const Ledger& l, const std::string& today);

// Day arithmetic on "YYYY-MM-DD" texts (real days only).
int64_t dayNumber(std::string_view day);
// The same day `months` later, clamped to the month's end.
std::string plusMonths(std::string_view day, int months);

}  // namespace budgora::sandbox
