// Income and planned items: two registered collections of JSON items with
// their own members, filters, orders and writes (income.cpp, planned.cpp).
#pragma once

#include <string>
#include <vector>

#include "sandbox/ledger/collections.h"

namespace budgora::sandbox {

// "dividends", "salary", "services", "interest", "rent", "other".
const std::vector<std::string>& incomeKinds();

// "income": paged, newest first; members in sandbox/README.md.
CollectionSpec incomeCollection();
// "planned" at /api/v1/planned-items: by due date, from today unless asked.
CollectionSpec plannedCollection();

// Kept text members of the stored form: a day, and an amount in hundredths.
Result<> checkDay(const jsonx::Object& item, const char* key);
Result<> checkAmount(const jsonx::Object& item, const char* key);

}  // namespace budgora::sandbox
