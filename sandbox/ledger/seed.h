// Seeding the ledger: lists that replace the stored ones whole, checked and
// completed with defaults before anything changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

// The seed members that are ledger lists: every registered collection and "expenses".
bool isLedgerList(std::string_view key);

struct LedgerSeed {
  std::map<std::string, Items> lists;  // by collection; only the ones named
  std::optional<std::vector<Expense>> expenses;
};

// Reads the ledger lists of a seed document. Items keep their ids (a missing
// one gets a fresh UUID) and get defaults for missing members; expenses
// without a category go to "Other" of the categories in effect after the seed.
Result<LedgerSeed> readLedgerSeed(const jsonx::Object& doc, const Ledger& current,
                                  const std::string& mainCurrency, int64_t nowMs);
void applyLedgerSeed(Ledger& l, LedgerSeed s);
// Expenses in their stored form (as seeded), each without a category put in `other`.
Result<std::vector<Expense>> readExpenses(const jsonx::Array& in, const Ledger& refs,
                                          const std::string& other, const std::string& mainCurrency,
                                          int64_t nowMs);

}  // namespace budgora::sandbox
