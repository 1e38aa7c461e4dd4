// Request bodies (and seed items) to expenses, with the ledger's rules.
#include <fmt/format.h>

#include <charconv>
#include <tuple>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/expenses.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// Like the other limits here, this counts bytes and not characters, so a text with accented
// letters reaches it sooner.
constexpr size_t kMaxLabel = 200;
constexpr size_t kMaxShort = 100;  // ids, sources, codes

bool blank(std::string_view s) { return blankText(s); }
std::string shown(std::string_view s) { return shownText(s); }
Err invalid(std::string_view member, std::string_view why) { return invalidMember(member, why); }

// The members of one body, read with their types checked.
class Reader {
 public:
  // Keeps a reference only, so the body must outlive the reader.
  explicit Reader(const jsonx::Object& body) : body_(body) {}

  // Looking a member up is also what counts it: a member that is present adds one even when it is
  // null or repeats the stored value. Ask for each key once, or the total that applyExpense
  // answers is too high.
  const jsonx::Value* get(std::string_view key) {
    const jsonx::Value* v = body_.find(key);
    if (v) ++applied_;
    return v;
  }
  // A text member; null is refused unless `nullable` (then it reads as nullopt).
  Result<std::optional<std::string>> text(std::string_view key, const jsonx::Value& v,
                                          size_t maxLen, bool nullable) {
    // Null is settled before the type test, so that a member that cannot be cleared gets its own
    // message. With `nullable` false, a success always holds a text, which is why callers may then
    // dereference twice without a check.
    if (v.isNull()) {
      if (nullable) return std::optional<std::string>();
      return fail(invalid(key, "cannot be cleared"));
    }
    const std::string* s = v.asString();
    if (!s) return fail(invalid(key, nullable ? "must be a text or null" : "must be a text"));
    // The limit itself still passes: with a maximum of 100, a text of 100 bytes is taken and one
    // of 101 is refused.
    if (s->size() > maxLen)
      return fail(invalid(key, fmt::format("is longer than {} bytes", maxLen)));
    return std::optional<std::string>(*s);
  }
  int applied() const { return applied_; }

 private:
  const jsonx::Object& body_;
  int applied_ = 0;
};

// Takes a JSON integer, another JSON number or a text, and answers a value from 1 to 999,999,999.
// An integer outside that range leaves `text` empty and so ends in the same error as a wrong type.
Result<int64_t> wholeNumber(std::string_view key, const jsonx::Value& v) {
  std::string_view text;
  if (const int64_t* i = v.asInt()) {
    if (*i > 0 && *i < 1'000'000'000) return *i;
  } else if (const jsonx::Number* n = v.asNumber()) {
    text = n->text;
  } else if (const std::string* s = v.asString()) {
    text = *s;
  }
  int64_t out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The parse must use up the whole text: "12" gives 12, while "12.0" stops at the point and "12x"
  // at the letter, and both are refused. The range test afterwards refuses "0" and "-3", which do
  // parse.
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && out > 0 &&
      out < 1'000'000'000)
    return out;
  return fail(invalid(key, "must be a positive whole number"));
}

// Fields that no API write sets: what a seed may describe as stored.
Result<> applyStored(Reader& r, Expense& e) {
  // A missing member leaves the field as it is, while null empties it, since these fields are
  // plain strings with no state for "not set".
  auto plain = [&](const char* key, std::string& out) -> Result<> {
    const jsonx::Value* v = r.get(key);
    if (!v) return {};
    auto t = r.text(key, *v, kMaxShort, true);
    if (!t) return fail(t.error());
    out = t->value_or("");
    return {};
  };
  for (auto [key, out] : {std::pair<const char*, std::string*>{"id", &e.id},
                          {"source", &e.source},
                          {"cardLast4", &e.cardLast4},
                          {"importId", &e.importId}})
    if (auto res = plain(key, *out); !res) return res;
  for (auto [key, out] :
       {std::pair<const char*, int64_t*>{"createdAt", &e.createdAt}, {"updatedAt", &e.updatedAt}}) {
    const jsonx::Value* v = r.get(key);
    if (!v) continue;
    // Only a text can be an instant, so null is refused here, unlike for the instalment numbers
    // below.
    const std::string* s = v->asString();
    auto t = s ? calendar::parseInstant(*s) : std::nullopt;
    if (!t) return fail(invalid(key, "must be an RFC 3339 time such as \"2025-01-31T09:30:00Z\""));
    *out = *t;
  }
  for (auto [key, out] : {std::pair<const char*, int64_t*>{"installmentNo", &e.installmentNo},
                          {"installmentTotal", &e.installmentTotal}}) {
    const jsonx::Value* v = r.get(key);
    // Null counts as applied but leaves the number as it was.
    if (!v || v->isNull()) continue;
    auto n = wholeNumber(key, *v);
    if (!n) return fail(n.error());
    *out = *n;
  }
  // All three are looked up before any test, so each one present is counted and the checks below
  // can judge them as a set.
  const jsonx::Value* cur = r.get("originalCurrency");
  const jsonx::Value* amt = r.get("originalAmount");
  const jsonx::Value* fx = r.get("fxRate");
  // Without any of them, the original amount and rate that the conversion left in the expense
  // stay.
  if (!cur && !amt && !fx) return {};
  // The pointer tests come first because the later ones dereference `cur`. One or two of the three
  // members are refused, since an original amount means nothing without its currency and rate.
  if (!cur || !amt || !fx || !cur->asString() || cur->asString()->empty() ||
      cur->asString()->size() > 10)
    return fail(Err("originalCurrency, originalAmount and fxRate go together"));
  auto a = positiveAmount("originalAmount", *amt);
  if (!a) return fail(a.error());
  const std::string* rateText = fx->asString();
  // The rate must come as a text; a JSON number leaves `rate` empty and gets the same message.
  auto rate = rateText ? money::parseRate(*rateText) : std::nullopt;
  if (!rate)
    return fail(invalid("fxRate", "must be a positive decimal text with at most 6 decimals"));
  // Written only after all three have passed. The main amount is not worked out again from them,
  // so a seed can pair any amount with any rate.
  e.originalCurrency = *cur->asString();
  e.originalAmount = *a;
  e.fxRate = *rate;
  return {};
}

// The amount in the main currency from the typed amount and its currency.
Result<> convertInto(Expense& e, int64_t typed, const std::string& currency,
                     const std::string& main) {
  // The conversion finishes before the first field is written, so a failure leaves the old amount
  // and its origin together. On success all four fields change as one, and no rate from an earlier
  // currency can stay beside a new amount.
  auto c = convertAmount(typed, currency, main);
  if (!c) return fail(c.error());
  e.amount = c->amount;
  e.originalCurrency = c->originalCurrency;
  e.originalAmount = c->originalAmount;
  e.fxRate = c->fxRate;
  return {};
}

// The members an expense cannot be without: description and day.
Result<> applyEssentials(Reader& r, bool creating, Expense& e) {
  // A missing description is an error only when creating; a patch without one keeps the text it
  // has.
  if (const jsonx::Value* v = r.get("description")) {
    auto t = r.text("description", *v, kMaxDescription, false);
    if (!t) return fail(t.error());
    // The first star opens the result, the second the optional, which is always filled here
    // because null was refused.
    if (blank(**t)) return fail(invalid("description", "must not be blank"));
    e.description = **t;
  } else if (creating) {
    return fail(invalid("description", "is required"));
  }

  if (const jsonx::Value* v = r.get("occurredOn")) {
    const std::string* s = v->asString();
    if (!s || !calendar::isDate(*s))
      return fail(invalid("occurredOn", "must be a real date, YYYY-MM-DD"));
    e.occurredOn = *s;
  } else if (creating) {
    return fail(invalid("occurredOn", "is required"));
  }

  return {};
}

// The amount as typed and the currency it was typed in, each when given.
struct Typed {
  std::optional<int64_t> amount;
  std::optional<std::string> currency;
};

// Only reads and checks, and leaves the expense alone: the conversion needs amount and currency
// together, and either may be missing in a patch.
Result<Typed> readAmount(Reader& r, bool creating) {
  Typed out;
  if (const jsonx::Value* v = r.get("amount")) {
    auto a = positiveAmount("amount", *v);
    if (!a) return fail(a.error());
    out.amount = *a;
  } else if (creating) {
    return fail(invalid("amount", "is required"));
  }
  if (const jsonx::Value* v = r.get("currency")) {
    const std::string* s = v->asString();
    // The rate table decides which currencies exist: a code without a value in it is refused.
    if (!s || !money::eurValue(*s))
      return fail(invalid("currency", "must be one of " + money::knownCurrencies()));
    out.currency = *s;
  }

  return out;
}

// The category and account, which must exist unless `checkRefs` is off.
Result<> applyReferences(Reader& r, bool checkRefs, const Ledger& l, Expense& e) {
  // When the member is missing, the category already in the expense stays, which is how the
  // default set by the create route survives.
  if (const jsonx::Value* v = r.get("categoryId")) {
    auto t = r.text("categoryId", *v, kMaxShort, false);
    if (!t) return fail(t.error());
    if (checkRefs && !l.category(**t))
      return fail(
          invalid("categoryId", fmt::format("{} is not one of your categories", shown(**t))));
    e.categoryId = **t;
  }
  if (const jsonx::Value* v = r.get("accountId")) {
    auto t = r.text("accountId", *v, kMaxShort, true);
    if (!t) return fail(t.error());
    if (*t && (*t)->empty()) t->reset();  // an empty id links nothing
    // Null and the empty id have both become "no account" by now, so neither is looked up and both
    // unlink the expense.
    if (*t && checkRefs && !l.account(**t))
      return fail(invalid("accountId", fmt::format("{} is not one of your accounts", shown(**t))));
    e.accountId = *t;
  }
  return {};
}

// A free text that null or blank clears.
Result<> applyLabel(Reader& r, const char* key, size_t max, std::optional<std::string>& out) {
  const jsonx::Value* v = r.get(key);
  if (!v) return {};
  auto t = r.text(key, *v, max, true);
  if (!t) return fail(t.error());
  // Cleared first, so null and blank need no branch of their own. The error return above comes
  // earlier, so a refused text leaves the old one in place.
  out.reset();
  if (*t && !blank(**t)) out = std::move(**t);
  return {};
}

// The free texts (note, otherLabel) and the two closed choices (kind, owner).
Result<> applyLabels(Reader& r, Expense& e) {
  if (auto s = applyLabel(r, "note", kMaxNote, e.note); !s) return s;
  if (auto s = applyLabel(r, "otherLabel", kMaxLabel, e.otherLabel); !s) return s;
  if (const jsonx::Value* v = r.get("kind")) {
    const std::string* s = v->asString();
    if (!s || (*s != "expense" && *s != "refund"))
      return fail(invalid("kind", "must be \"expense\" or \"refund\""));
    e.kind = *s;
  }
  if (const jsonx::Value* v = r.get("owner")) {
    const std::string* s = v->asString();
    if (!s || (*s != "mine" && *s != "other"))
      return fail(invalid("owner", "must be \"mine\" or \"other\""));
    e.owner = *s;
  }

  return {};
}

}  // namespace

Result<int> applyExpense(const jsonx::Object& body, ExpenseInput mode, const Ledger& l,
                         const std::string& mainCurrency, Expense& e) {
  // Members are written to `e` as they pass, so a later bad one leaves it half changed. Callers
  // should pass an expense they can throw away on an error.
  Reader r(body);
  const bool creating = mode != ExpenseInput::Patch;
  // The order is the order of the messages: the first bad member is named.
  if (auto s = applyEssentials(r, creating, e); !s) return fail(s.error());
  // Read here so that a bad amount is named in its turn, but converted only after the references
  // and labels have passed.
  auto typed = readAmount(r, creating);
  if (!typed) return fail(typed.error());
  if (auto s = applyReferences(r, mode != ExpenseInput::Seed, l, e); !s) return fail(s.error());
  if (auto s = applyLabels(r, e); !s) return fail(s.error());
  // With neither given, the stored amount and rate stay, so a patch of the note alone never
  // converts again. With a currency alone, an expense typed as 10.00 and stored as 9.20 starts
  // again from 10.00, as its rate is above zero.
  if (typed->amount || typed->currency) {
    // A currency alone says what the amount already typed was in.
    int64_t amount = typed->amount ? *typed->amount : (e.fxRate > 0 ? e.originalAmount : e.amount);
    // An amount sent without a currency is taken to be in the main currency, whatever the expense
    // was typed in before.
    if (auto c = convertInto(e, amount, typed->currency.value_or(mainCurrency), mainCurrency); !c)
      return fail(c.error());
  }
  // Must follow the conversion, which sets the original amount, currency and rate itself and would
  // overwrite the seeded ones.
  if (mode == ExpenseInput::Seed)
    if (auto s = applyStored(r, e); !s) return fail(s.error());
  // Unknown members were never looked up and so are not in this number; the change route reads 0
  // as nothing to do.
  return r.applied();
}

}  // namespace budgora::sandbox
