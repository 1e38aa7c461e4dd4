// A new main currency: every record whose money is kept in the main currency
// is worked out again from what was typed (an expense typed in USD is
// converted from its USD amount, not from the old main amount), in one go or
// not at all.
#pragma once

#include <string>
#include <vector>

#include "core/err.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

// Moves the ledger from the main currency `from` to `to` and answers the
// changes to record; on a failure (a rate the table lacks, an amount that would
// be 0.00 or too large) nothing has changed and the message names the record.
Result<std::vector<Change>> changeMainCurrency(Ledger& l, const std::string& from,
                                               const std::string& to);

}  // namespace budgora::sandbox
