// The assets group's pieces, and the words of wealth the account and market
// groups share with it: the asset kinds and their labels, gains, price badges
// and the net worth line. The service computes every value, gain and total;
// these only word them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::assets {

inline const kit::resource kAsset{
    .noun = "asset", .path = "assets", .item = "asset", .names = &nouns::asset};

// The kinds in their order, and the label of each ("fixed_income" → "Fixed
// income"); a kind without a label comes back unchanged.
const std::vector<std::string>& kinds();
std::string kindLabel(std::string_view kind);
// A typed kind: trimmed, lower-cased, "-" and " " made "_", "fii" → "reit",
// "fixedincome" → "fixed_income"; then it must be one of the kinds.
Result<std::string> assetKind(const Command& c, std::string_view typed);
// The same reading without the check.
std::string normalKind(std::string_view typed);
// "pass --kind (property, vehicle, …)".
Err passKind(const Command& c);

// True when a decimal text reads as zero ("0", "0.00", "-0"); a text that is
// not a number is not zero.
bool isZero(std::string_view amount);
// "Net worth: €1.00 · Available wealth: €2.00" of an object with `netWorth`
// and `availableWealth`.
std::string netWorthLine(const jsonx::Value& totals, std::string_view currency);
// "+€50.00 (+25%)" coloured by the amount's sign; "—" without a gain.
cell gainText(const ui::Term& t, const jsonx::Value& gain, std::string_view currency);
// A price's age: "stale", "price from Mar 6" or "updated 14:05".
cell priceWhen(const ui::Term& t, const jsonx::Value& quote);
// "€12.30 · updated 14:05"; "—" without a quote.
cell priceBadge(const ui::Term& t, const jsonx::Value& quote, std::string_view currency);
std::string availableText(bool available);
// The label of a money total in bold at a colour terminal.
std::string boldLabel(const ui::Term& t, std::string_view label);
// "No exchange rate (not counted): BRL, JPY" style lines, dim; nothing for an empty list.
void notCountedLine(const kit::screen& s, std::string_view what, const jsonx::Value& list);
// The stale-prices line, yellow.
void staleLine(const kit::screen& s);

// --- The group's flags, requests and printers ---

struct listFlags {
  bool sold = false, archived = false;
};
// The flags of add and edit; their table binds them and makes the body, each
// field only when its flag is on the command line, in this order.
struct assetFlags {
  std::string name, kind, symbol, quantity, value, currency, paid, paidOn, valueOn, account, note;
  bool available = false, notAvailable = false;
};
const kit::table<assetFlags>& assetFields();
// `available` from --available and then --not-available, after refusing both.
void availability(kit::body& b, bool available, bool notAvailable);
// The market search item `ticker` picks for a typed symbol.
jsonx::Value pickTicker(const jsonx::Value& answer, std::string_view typed);

void printAssets(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void printAsset(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void valueTable(const kit::screen& s, const jsonx::Array& values, std::string_view currency);

}  // namespace budgora::cmd::assets
