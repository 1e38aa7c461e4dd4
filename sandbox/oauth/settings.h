// The account's settings beside the ledger: the user record as GET me answers
// it (stored members with the service's defaults filled in), its renewal
// alerts, and the first-run goals.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jsonx/jsonx.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

struct RenewalAlerts {
  bool enabled = true;
  std::vector<std::string> periods = {"yearly", "quarterly"};
  std::optional<int64_t> minAmount = 50000;  // main currency, hundredths
  int64_t days = 14;
};
// The stored choice, or the defaults where it has none.
RenewalAlerts renewalAlertsOf(const jsonx::Object& user);

// The user record: stored members, `budgetTotal` from the budget and the
// defaults of the settings the account has not changed.
jsonx::Object userJSON(const State& st);

}  // namespace budgora::sandbox
