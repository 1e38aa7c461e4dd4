// The accounts group's pieces: the account kinds, the flag record of add and
// edit with its body, and the printers. The client computes no totals.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::accounts {

inline const kit::resource kAccount{
    .noun = "account", .path = "accounts", .item = "account", .names = &nouns::account};

// The kinds in their order.
const std::vector<std::string>& kinds();
// A typed kind: trimmed, lower-cased, "card" and "credit-card" → "credit_card";
// then it must be one of the kinds.
Result<std::string> accountKind(const Command& c, std::string_view typed);

// The flags of add and edit; their table binds them and makes the body, each
// field only when its flag is on the command line, in this order.
struct accountFlags {
  std::string name, kind, currency, institution, last4;
};
const kit::table<accountFlags>& accountFields();

// The listing with its totals, or the hint when there are no accounts.
void printAccounts(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// `show`: the account's rows, then its balances.
void printAccount(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void balanceTable(const kit::screen& s, const jsonx::Array& balances, std::string_view currency);

}  // namespace budgora::cmd::accounts
