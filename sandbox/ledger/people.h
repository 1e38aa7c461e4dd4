// People: the "Not mine" rules, the people who settle up, and their lent /
// repaid entries. The balance is computed from the stored entries and the
// user's "Not mine" expenses whenever it is read, exact in hundredths.
#pragma once

#include <string>
#include <string_view>

#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

// The person as the API answers it: the stored members with `balance`,
// `breakdown` {opening, notMine, lent, repaid} and `rules`, counted from
// `balanceSince` up to `asOf` ("" = today and before, everything).
jsonx::Object personJSON(const Ledger& l, const jsonx::Object& person, std::string_view asOf);
// The entry as the API answers it: the stored members and `personLabel`.
jsonx::Object entryJSON(const Ledger& l, const jsonx::Object& entry);
// The person whose label is `label` (ASCII case folded), or nullptr.
const jsonx::Object* personByLabel(const Ledger& l, std::string_view label);

}  // namespace budgora::sandbox
