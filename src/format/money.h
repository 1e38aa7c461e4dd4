// Money and counts as the service's users see them. Money stays decimal text;
// only the short form uses floating point. A text that cannot be read comes
// back as it was, cleaned to one line like the currency code, so an amount
// never carries a control character to the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/text.h"
#include "jsonx/jsonx.h"
#include "ui/ui.h"

namespace budgora::cmd {

// ---- Money and numbers ----

// "-$1,234.5" from ("-1234.5", "usd"); "12 SEK"; "—" for an empty amount. An
// amount that is not digits with an optional fraction keeps its text as is.
std::string money(std::string_view amount, std::string_view currency);
// A rounded short form: "999", "1.2k", "15k", "1M", "2.5B", with the currency.
std::string moneyShort(std::string_view amount, std::string_view currency);
// "1234567" -> "1,234,567".
std::string groupThousands(std::string_view digits);
// `money` of the item's "amount"; a refund gets "-" and Green.
cell amountCell(const ui::Term& t, const jsonx::Value& item, std::string_view currency);
// A change of spending: up in Red with "+", down in Green, zero plain, "—" for
// none. (Named `signed` elsewhere; that is a keyword here.)
cell signed_(const ui::Term& t, std::string_view amount, std::string_view currency);
// "+" + money for a positive amount, money otherwise. No colour.
std::string signedMoney(std::string_view amount, std::string_view currency);
// "—" for zero, money for a negative amount, "+" + money otherwise.
std::string signedPlain(std::string_view amount, std::string_view currency);
// "—", "-3%", "0%", "+12.5%".
std::string signedPct(std::string_view pct);
// `shown` in Red when amount is negative, Green when positive, plain at zero
// (balances and gains, the opposite sense of `signed_`).
cell colorSigned(const ui::Term& t, std::string_view amount, const cell& shown);
// "1 item", "0 items", "3 items".
std::string plural(int64_t count, std::string_view word);
// "999 B", "1.5 KB", "1000.0 MB", "1.00 GB" (decimal units).
std::string byteSize(int64_t bytes);
// The part before the first "." ("0" when empty).
std::string roundWhole(std::string_view amount);
// An amount as typed, trimmed and without one leading "R$", "$", "€" or "£".
std::string amountArg(std::string_view text);

}  // namespace budgora::cmd
