/*
 * Checks the members of a JSON write body one at a time and copies the good ones into a stored
 * item. ItemInput looks up every member through get(), which counts those present, so that a
 * caller can tell a body that names nothing known. A missing member is an error, a default or no
 * change, depending on the member and on whether the item is being created. Money takes two steps:
 * money() only reads what was typed, then convertAmount and setConverted turn it into the stored
 * members. Each check returns at its first failure, before writing its own member.
 */
#include "sandbox/ledger/item_input.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {

bool blankText(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Text over 40 bytes is cut where a character starts: the loop steps back over continuation bytes
// (10xxxxxx). With a two-byte character at bytes 39 and 40, the cut moves from 40 to 39 and drops
// the whole character.
std::string shownText(std::string_view s) {
  constexpr size_t kMax = 40;
  if (s.size() <= kMax) return fmt::format("\"{}\"", s);
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("\"{}…\"", s.substr(0, cut));
}

Err invalidMember(std::string_view member, std::string_view why) {
  return Err(fmt::format("{} {}", member, why));
}

// Amounts travel as text, so a JSON number is refused even when its value would be fine; zero is
// refused too.
Result<int64_t> positiveAmount(std::string_view key, const jsonx::Value& v) {
  const std::string* s = v.asString();
  if (!s)
    return fail(
        invalidMember(key, "must be a decimal text such as \"12.50\" (not a number or null)"));
  auto a = money::parseAmount(*s);
  if (!a || *a <= 0)
    return fail(invalidMember(key, fmt::format("must be a positive amount with at most 2 "
                                               "decimals, such as \"12.50\" (got {})",
                                               shownText(*s))));
  return *a;
}

Result<Converted> convertAmount(int64_t typed, const std::string& currency,
                                const std::string& main) {
  // The rate 0 tells setConverted that there is no original amount to keep.
  if (currency == main)
    return Converted{.amount = typed, .originalCurrency = {}, .originalAmount = 0, .fxRate = 0};
  auto rate = money::rate(currency, main);
  if (!rate)
    return fail(Err(fmt::format("currency: no exchange rate from {} to {}", currency, main)));
  auto converted = money::convert(typed, *rate);
  if (!converted) return fail(invalidMember("amount", "is too large"));
  // A small typed amount can round to nothing at a low rate; storing it would break the rule that
  // amounts are positive.
  if (*converted == 0)
    return fail(invalidMember("amount", fmt::format("is too small: it converts to 0.00 {}", main)));
  return Converted{
      .amount = *converted, .originalCurrency = currency, .originalAmount = typed, .fxRate = *rate};
}

void setConverted(jsonx::Object& item, const Converted& c) {
  item.set("amount", money::formatAmount(c.amount));
  // Erased first, so that an item going from a foreign currency to the main one does not keep the
  // old original amount and rate.
  for (const char* key : {"originalCurrency", "originalAmount", "fxRate"}) item.erase(key);
  if (c.fxRate > 0) {
    item.set("originalCurrency", c.originalCurrency);
    item.set("originalAmount", money::formatAmount(c.originalAmount));
    item.set("fxRate", money::formatRate(c.fxRate));
  }
}

std::string choiceList(const std::vector<std::string>& choices) {
  std::string out;
  for (size_t i = 0; i < choices.size(); ++i) {
    // The last separator differs: three choices are joined by ", " and then " or ", two by " or "
    // alone, and a single one has none.
    if (i > 0) out += i + 1 == choices.size() ? " or " : ", ";
    out += "\"" + choices[i] + "\"";
  }
  return out;
}

const jsonx::Value* ItemInput::get(std::string_view key) {
  const jsonx::Value* v = body_.find(key);
  // Counts presence, not success: a null or a value refused later counts as well.
  if (v) ++applied_;
  return v;
}

Result<> ItemInput::text(jsonx::Object& item, std::string_view key, size_t max) {
  const jsonx::Value* v = get(key);
  if (!v) {
    if (creating_) return fail(invalidMember(key, "is required"));
    return {};
  }
  const std::string* s = v->asString();
  if (!s) return fail(invalidMember(key, v->isNull() ? "cannot be cleared" : "must be a text"));
  if (s->size() > max) return fail(invalidMember(key, fmt::format("is longer than {} bytes", max)));
  if (blankText(*s)) return fail(invalidMember(key, "must not be blank"));
  item.set(std::string(key), *s);
  return {};
}

// Three outcomes besides an error: an empty optional for a missing member, a null pointer inside
// for JSON null, and otherwise a pointer into the body, valid only as long as the body is.
Result<std::optional<const std::string*>> ItemInput::textOrNull(std::string_view key, size_t max) {
  const jsonx::Value* v = get(key);
  if (!v) return std::optional<const std::string*>();
  const std::string* s = v->asString();
  if (!v->isNull() && !s) return fail(invalidMember(key, "must be a text or null"));
  if (s && s->size() > max)
    return fail(invalidMember(key, fmt::format("is longer than {} bytes", max)));
  return std::optional<const std::string*>(s);
}

Result<> ItemInput::note(jsonx::Object& item, std::string_view key, size_t max) {
  auto t = textOrNull(key, max);
  if (!t) return fail(t.error());
  if (!*t) {
    // On create the member is stored as null, so the new item has the key; on a change the stored
    // note stays.
    if (creating_) item.set(std::string(key), nullptr);
    return {};
  }
  // The first star opens the Result, the second the optional.
  const std::string* s = **t;
  if (!s || blankText(*s))
    item.set(std::string(key), nullptr);
  else
    item.set(std::string(key), *s);
  return {};
}

Result<> ItemInput::day(jsonx::Object& item, std::string_view key) {
  const jsonx::Value* v = get(key);
  if (!v) {
    if (creating_) return fail(invalidMember(key, "is required"));
    return {};
  }
  const std::string* s = v->asString();
  if (!s || !calendar::isDate(*s))
    return fail(invalidMember(key, "must be a real date, YYYY-MM-DD"));
  item.set(std::string(key), *s);
  return {};
}

Result<> ItemInput::choice(jsonx::Object& item, std::string_view key,
                           const std::vector<std::string>& choices, std::string_view fallback) {
  const jsonx::Value* v = get(key);
  if (!v) {
    // The fallback is stored without being checked against `choices`, so callers must pass one of
    // them.
    if (creating_) item.set(std::string(key), fallback);
    return {};
  }
  const std::string* s = v->asString();
  if (!s || std::ranges::find(choices, *s) == choices.end())
    return fail(invalidMember(key, "must be " + choiceList(choices)));
  item.set(std::string(key), *s);
  return {};
}

Result<> ItemInput::account(jsonx::Object& item, std::string_view key, const Ledger& l) {
  constexpr size_t kMaxId = 100;
  auto t = textOrNull(key, kMaxId);
  if (!t) return fail(t.error());
  if (!*t) {
    if (creating_) item.set(std::string(key), nullptr);
    return {};
  }
  const std::string* s = **t;
  // Only null and "" unlink; a text of spaces is looked up as an id.
  if (!s || s->empty()) {
    item.set(std::string(key), nullptr);
    return {};
  }
  if (!l.account(*s))
    return fail(invalidMember(key, fmt::format("{} is not one of your accounts", shownText(*s))));
  item.set(std::string(key), *s);
  return {};
}

// The two members are independent: on a change either may come back empty, and the caller decides
// what a currency without an amount means.
Result<ItemInput::Typed> ItemInput::money(std::string_view amountKey,
                                          std::string_view currencyKey) {
  Typed out;
  if (const jsonx::Value* v = get(amountKey)) {
    auto a = positiveAmount(amountKey, *v);
    if (!a) return fail(a.error());
    out.amount = *a;
  } else if (creating_) {
    return fail(invalidMember(amountKey, "is required"));
  }
  if (const jsonx::Value* v = get(currencyKey)) {
    const std::string* s = v->asString();
    if (!s || !money::eurValue(*s))
      return fail(invalidMember(currencyKey, "must be one of " + money::knownCurrencies()));
    out.currency = *s;
  }
  return out;
}

}  // namespace budgora::sandbox
