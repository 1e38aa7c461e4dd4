#include "sandbox/ledger/money.h"

#include <array>
#include <utility>

namespace budgora::sandbox::money {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Whole part and up to `maxDecimals` decimals, scaled by 10^maxDecimals.
std::optional<int64_t> parseScaled(std::string_view text, size_t maxDecimals) {
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || whole.size() > kMaxWholeDigits) return std::nullopt;
  if (dot != std::string_view::npos && (frac.empty() || frac.size() > maxDecimals))
    return std::nullopt;
  int64_t out = 0;
  for (char c : whole) {
    if (!digit(c)) return std::nullopt;
    out = out * 10 + (c - '0');
  }
  for (size_t i = 0; i < maxDecimals; ++i) {
    char c = i < frac.size() ? frac[i] : '0';
    if (!digit(c)) return std::nullopt;
    out = out * 10 + (c - '0');
  }
  return out;
}

// Millionths of a euro: what one unit of each currency is worth.
constexpr std::array<std::pair<std::string_view, int64_t>, 6> kTable{{
    {"BRL", 170'000},
    {"CHF", 1'050'000},
    {"EUR", 1'000'000},
    {"GBP", 1'170'000},
    {"JPY", 6'100},
    {"USD", 920'000},
}};

}  // namespace

std::optional<int64_t> parseAmount(std::string_view text) { return parseScaled(text, 2); }

std::string formatAmount(int64_t minor) {
  // Through unsigned so that the most negative value has a magnitude too.
  uint64_t mag = minor < 0 ? 0 - static_cast<uint64_t>(minor) : static_cast<uint64_t>(minor);
  std::string cents = std::to_string(mag % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (minor < 0 ? "-" : "") + std::to_string(mag / 100) + "." + cents;
}

std::optional<int64_t> parseRate(std::string_view text) {
  auto r = parseScaled(text, 6);
  if (!r || *r <= 0) return std::nullopt;
  return r;
}

std::string formatRate(int64_t micro) {
  if (micro < 0) micro = 0;  // rates are never negative; keep the text sane anyway
  std::string frac = std::to_string(micro % kRateScale);
  frac.insert(0, 6 - frac.size(), '0');
  while (frac.size() > 2 && frac.back() == '0') frac.pop_back();
  return std::to_string(micro / kRateScale) + "." + frac;
}

std::optional<int64_t> eurValue(std::string_view code) {
  for (const auto& [c, v] : kTable)
    if (c == code) return v;
  return std::nullopt;
}

std::string knownCurrencies() {
  std::string out;
  for (const auto& [c, v] : kTable) {
    if (!out.empty()) out += ", ";
    out += c;
  }
  return out;
}

std::optional<int64_t> rate(std::string_view from, std::string_view to) {
  auto a = eurValue(from);
  auto b = eurValue(to);
  if (!a || !b) return std::nullopt;
  // Table values are below 1e7, so a × 1e6 × 2 stays far inside int64.
  return (*a * kRateScale * 2 + *b) / (*b * 2);
}

std::optional<int64_t> convert(int64_t minor, int64_t rateMicro) {
  if (minor < 0 || rateMicro < 0) return std::nullopt;
  __int128 product = static_cast<__int128>(minor) * rateMicro;
  __int128 rounded = (product + kRateScale / 2) / kRateScale;
  if (rounded > kMaxMinor) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

}  // namespace budgora::sandbox::money
