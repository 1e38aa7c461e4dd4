// Money as the ledger keeps it: amounts in integer minor units (hundredths),
// exchange rates in millionths, and the fixed rate table. No floating point
// anywhere, so "0.1 + 0.2" questions never arise and every answer is exact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace budgora::sandbox::money {

// Typed amounts have at most this many digits before the point; the largest
// stored amount (after any conversion) is kMaxMinor.
inline constexpr size_t kMaxWholeDigits = 12;
inline constexpr int64_t kMaxMinor = 100'000'000'000'000;  // 1e12 whole units
inline constexpr int64_t kRateScale = 1'000'000;           // rates have 6 decimals

// "12", "12.5", "12.50", "0.00": digits, then optionally "." and one or two
// digits. No sign, no spaces, no currency sign, no exponent. nullopt otherwise.
std::optional<int64_t> parseAmount(std::string_view text);
// Exactly two decimals: 1250 -> "12.50", -5 -> "-0.05".
std::string formatAmount(int64_t minor);

// A positive rate with at most 6 decimals ("0.92", "1.271739"), in millionths.
std::optional<int64_t> parseRate(std::string_view text);
// At least two decimals and at most six, trailing zeros dropped: "0.92", "0.0061", "1.00".
std::string formatRate(int64_t micro);

// The value of one unit of `code` in EUR, in millionths; nullopt for a code
// outside the table (codes are exact upper case).
std::optional<int64_t> eurValue(std::string_view code);
// "BRL, CHF, EUR, GBP, JPY, USD": for messages.
std::string knownCurrencies();
// The rate that turns an amount in `from` into `to`, through EUR, rounded half
// up to 6 decimals; nullopt when either code is unknown.
std::optional<int64_t> rate(std::string_view from, std::string_view to);
// minor × rate, rounded half up to hundredths; nullopt when the result would
// be above kMaxMinor. Both inputs must not be negative.
std::optional<int64_t> convert(int64_t minor, int64_t rateMicro);

}  // namespace budgora::sandbox::money
