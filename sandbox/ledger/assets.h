// Assets as the API answers them, and the reading of an asset's write body,
// shared by the asset routes and an account's move to the assets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/ledger/member_input.h"

namespace budgora::sandbox {

// The asset kinds, in their order.
const std::vector<std::string>& assetKinds();

// The stored asset with what the service figures for `today`: `value`
// ({"value", "asOf"} or null), `main` (that value in the main currency),
// `quote` and `valueSource` "market" for a market asset ("manual" otherwise),
// and `gain`.
jsonx::Object assetJSON(const Ledger& l, const jsonx::Object& asset, const std::string& main,
                        const std::string& today);
// The listing's `totals` for `today`.
jsonx::Object assetTotals(const Ledger& l, const std::string& main, const std::string& today);
// Net worth and available wealth for `today`, for the account listing's totals.
void addWealth(jsonx::Object& totals, const Ledger& l, const std::string& main,
               const std::string& today);

// Applies the members of an asset body (name, kind, symbol, quantity,
// currency, paidAmount, paidOn, accountId, note, available, soldOn,
// soldAmount, archived); the count of members read. A symbol is looked up in
// the market table and stored as the table has it, with its exchange and
// currency; null removes it and the quantity.
Result<int> applyAsset(const jsonx::Object& body, const Ledger& l, jsonx::Object& asset);
// A new asset's missing members: the main currency, and `available` unless
// the kind is property or business.
void completeNewAsset(jsonx::Object& asset, const std::string& main);

// A recorded value of an asset, stamped now.
jsonx::Object valueItem(Ledger& l, int64_t nowMs, const std::string& assetId,
                        const std::string& asOf, int64_t value, const std::string& source,
                        const jsonx::Value& note);

}  // namespace budgora::sandbox
