// The account's settings (PATCH me), the first-run steps (POST onboarding)
// and their goal choices (GET config). A change of the main currency moves the
// whole ledger with it; the user record, the ledger and the profile changed by
// one request are one change batch.
#include "sandbox/oauth/settings.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/currency_change.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/profile.h"

namespace budgora::sandbox {
namespace {

// Limits in characters, not bytes; clearableText compares them with codePoints.
constexpr size_t kMaxName = 100, kMaxNotes = 8000, kMaxGoalText = 500;
const std::vector<std::string> kPeriods = {"weekly", "monthly", "quarterly", "yearly"};

// A request sends the id; the label is what config shows and what onboarding writes into the
// profile.
struct Goal {
  const char* id;
  const char* label;
};
constexpr Goal kGoals[] = {{"track", "Know where my money goes"},
                           {"spend_less", "Spend less"},
                           {"save", "Save for something"},
                           {"debt", "Pay off debt"},
                           {"income_drop", "Get through a drop in income"}};

// Counts the bytes that do not continue a UTF-8 character (those are 10xxxxxx). "né" is three
// bytes, 6E C3 A9; A9 is skipped, so the result is 2.
size_t codePoints(std::string_view s) {
  return size_t(std::ranges::count_if(s, [](char c) { return (c & 0xC0) != 0x80; }));
}

// ASCII only and independent of the process locale, unlike std::isalpha, which also must not be
// given a negative char.
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// "en", "pt-BR", "zh-Hant-TW".
bool isLocale(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && letter(s[i])) ++i;
  // The language part is two or three letters. In "pt-BR" the loop stops at i = 2, on the
  // separator.
  if (i < 2 || i > 3) return false;
  while (i < s.size()) {
    if (s[i] != '-' && s[i] != '_') return false;
    // Steps over the separator first, so "en-" leaves a part of length 0 and is refused. In
    // "pt-BR" the part runs from 3 to 5.
    size_t j = ++i;
    while (j < s.size() && (letter(s[j]) || digit(s[j]))) ++j;
    if (j - i < 2 || j - i > 8) return false;
    i = j;
  }
  return true;
}

// "UTC", "America/New_York", "Etc/GMT+3": names, never paths.
bool isTimezone(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  size_t i = 0;
  // The <= is needed for a trailing slash: in "Etc/" the second round starts at i = 4, the size,
  // finds an empty part and refuses it. "UTC" ends with i = 4, past its size of 3.
  while (i <= s.size()) {
    const size_t end = std::min(s.find('/', i), s.size());
    // Tests for an empty part before reading s[i]. A leading or double slash fails here, and so
    // does "..", because each part must start with a letter.
    if (end == i || !letter(s[i])) return false;
    for (size_t j = i; j < end; ++j)
      if (!letter(s[j]) && !digit(s[j]) && s[j] != '_' && s[j] != '-' && s[j] != '+') return false;
    i = end + 1;
  }
  return true;
}

jsonx::Object renewalJSON(const RenewalAlerts& r) {
  jsonx::Object o;
  o.append("enabled", r.enabled);
  jsonx::Array periods;
  for (const auto& p : r.periods) periods.emplace_back(p);
  o.append("periods", std::move(periods));
  o.append("minAmount", amountOrNull(r.minAmount));
  o.append("days", r.days);
  return o;
}

// Works on its own copy of the settings and returns it, so an error halfway changes nothing.
// Members missing from the patch keep their value.
Result<RenewalAlerts> renewalPatch(const jsonx::Object& patch, RenewalAlerts r) {
  if (const jsonx::Value* v = patch.find("enabled")) {
    if (!v->asBool()) return fail("renewalAlerts.enabled must be true or false");
    r.enabled = *v->asBool();
  }
  if (const jsonx::Value* v = patch.find("periods")) {
    if (!v->asArray()) return fail("renewalAlerts.periods must be a list of period names");
    // The new list replaces the old one, and an empty list leaves no periods at all.
    r.periods.clear();
    for (const auto& p : *v->asArray()) {
      const std::string* name = p.asString();
      if (!name || std::ranges::find(kPeriods, *name) == kPeriods.end())
        return fail("renewalAlerts.periods: each must be weekly, monthly, quarterly or yearly");
      // Repeats are dropped and the first position kept: monthly, weekly, monthly becomes monthly,
      // weekly.
      if (std::ranges::find(r.periods, *name) == r.periods.end()) r.periods.push_back(*name);
    }
  }
  if (const jsonx::Value* v = patch.find("minAmount")) {
    // Null removes the minimum, whereas leaving the member out keeps it.
    if (v->isNull()) {
      r.minAmount.reset();
    } else {
      auto minor = v->asString() ? money::parseAmount(*v->asString()) : std::nullopt;
      if (!minor) return fail("renewalAlerts.minAmount must be an amount such as \"500\", or null");
      r.minAmount = *minor;
    }
  }
  if (const jsonx::Value* v = patch.find("days")) {
    auto days = v->asInt() ? std::optional(*v->asInt()) : std::nullopt;
    // A number that asInt does not take gets a second try through intOf; other types go straight
    // to the error.
    if (!days && v->asNumber()) days = intOf(patch, "days");
    if (!days || *days < 1 || *days > 60) return fail("renewalAlerts.days must be from 1 to 60");
    r.days = *days;
  }
  return r;
}

// A text that null or blank clears, at most `max` characters.
Result<jsonx::Value> clearableText(const jsonx::Value& v, const std::string& key, size_t max) {
  // A null value in the result means "clear it" and is a success; errors travel separately. The
  // length is tested before blankness, so an overlong run of spaces is refused, not treated as a
  // clear.
  if (v.isNull()) return jsonx::Value();
  const std::string* s = v.asString();
  if (!s) return fail(key + " must be a text or null");
  if (codePoints(*s) > max) return fail(fmt::format("{} must be at most {} characters", key, max));
  if (blankText(*s)) return jsonx::Value();
  return jsonx::Value(*s);
}

Result<std::string> currencyMember(const jsonx::Value& v) {
  const std::string* code = v.asString();
  // A currency counts as known when it has a euro value, the same table of money that conversions
  // need.
  if (!code || !money::eurValue(*code))
    return fail("mainCurrency must be one of " + money::knownCurrencies());
  return *code;
}

// A request's changes on their way to one batch.
struct Pending {
  // The state is held by reference while `user` is a copy, so a request that fails its checks just
  // drops this object and the stored user stays as it was.
  State& st;
  jsonx::Object user;  // the record after the request
  std::vector<Change> changes;

  // The ledger in the new main currency (the user's own minimum with it).
  Result<> currency(const std::string& to) {
    const std::string from = mainCurrencyOf(user);
    if (to == from) return {};
    // Call this after the other checks of a request: a later failure would come when the ledger
    // has already been worked on.
    auto moved = changeMainCurrency(st.ledger, from, to);
    if (!moved) return fail(moved.error());
    for (auto& ch : *moved) changes.push_back(std::move(ch));
    user.set("mainCurrency", to);
    // The minimum lives in the user record, not in the ledger, so it needs its own conversion. One
    // that does not parse as an amount, such as null, is left alone.
    if (jsonx::Value* stored = user.find("renewalAlerts"); stored && stored->asObject()) {
      jsonx::Object& r = *stored->asObject();
      auto minor = money::parseAmount(textOf(r, "minAmount"));
      if (minor) r.set("minAmount", amountOrNull(flows::inCurrency(*minor, from, to)));
    }
    return {};
  }

  // Records the batch when anything changed: its id, or null.
  jsonx::Value record(const std::string& summary) {
    // The user change goes in front of the ledger changes and must be made while st.user still
    // holds the old record, as it carries both versions.
    if (!(user == st.user))
      changes.insert(changes.begin(), Change{"user", textOf(st.user, "id"), st.user, user});
    // Sending values equal to the stored ones ends here: the request succeeds with a null batchId
    // and no batch is written.
    if (changes.empty()) return jsonx::Value();
    st.user = user;
    // Moves the list away, so a Pending can be recorded once.
    return st.ledger.record(st.nowMs(), summary, std::move(changes));
  }
};

// Returns how many known members the body held, whether or not their values differ from the stored
// ones. Unknown members are not counted, and patchMe refuses a count of 0.
Result<int> applySettings(const jsonx::Object& body, Pending& b) {
  int applied = 0;
  for (const auto& [key, limit] :
       {std::pair<const char*, size_t>{"name", kMaxName}, {"aiNotes", kMaxNotes}}) {
    const jsonx::Value* v = body.find(key);
    if (!v) continue;
    auto text = clearableText(*v, key, limit);
    if (!text) return fail(text.error());
    b.user.set(key, std::move(*text));
    ++applied;
  }
  for (const auto& [key, check, example] :
       {std::tuple{"locale", &isLocale, "en-US"}, {"timezone", &isTimezone, "America/New_York"}}) {
    const jsonx::Value* v = body.find(key);
    if (!v) continue;
    // Unlike the name and notes, these two cannot be cleared: null is not a text and gets the
    // error.
    if (!v->asString() || !check(*v->asString()))
      return fail(fmt::format("{} must be like \"{}\"", key, example));
    b.user.set(key, *v->asString());
    ++applied;
  }
  if (const jsonx::Value* v = body.find("renewalAlerts")) {
    if (v->isNull()) {
      // With the member gone, renewalAlertsOf falls back to the defaults.
      b.user.erase("renewalAlerts");
    } else if (const jsonx::Object* patch = v->asObject()) {
      // The patch is laid over the current settings, defaults included, and the complete result is
      // stored, so a patch of only "days" still writes all four members.
      auto r = renewalPatch(*patch, renewalAlertsOf(b.user));
      if (!r) return fail(r.error());
      b.user.set("renewalAlerts", renewalJSON(*r));
    } else {
      return fail("renewalAlerts must be an object or null");
    }
    ++applied;
  }
  // Last, so that a bad member elsewhere refuses the request before the ledger moves.
  if (const jsonx::Value* v = body.find("mainCurrency")) {
    auto code = currencyMember(*v);
    if (!code) return fail(code.error());
    if (auto ok = b.currency(*code); !ok) return fail(ok.error());
    ++applied;
  }
  return applied;
}

Reply answer(State& st, jsonx::Value batch, std::optional<jsonx::Object> profile = {}) {
  jsonx::Object doc;
  doc.append("user", userJSON(st));
  if (profile) doc.append("profile", std::move(*profile));
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

Reply patchMe(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Pending b{c.st, c.st.user, {}};
  auto applied = applySettings(*body, b);
  if (!applied) return invalidReply(applied.error());
  if (*applied == 0) return apiError(400, "VALIDATION", "nothing to change");
  // The batch is recorded while the arguments are evaluated, before the body of answer reads the
  // state, so the reply shows the new settings.
  return answer(c.st, b.record("Changed the account settings"));
}

const Goal* goalNamed(std::string_view id) {
  for (const Goal& g : kGoals)
    if (g.id == id) return &g;
  return nullptr;
}

// Changes only the copies in `b` and `profile` until the currency step, which comes last among
// those that can fail.
Result<> applyOnboarding(const jsonx::Object& body, Pending& b, jsonx::Object& profile) {
  const std::string today = calendar::dayOf(b.st.nowMs());
  const jsonx::Value* goal = body.find("goal");
  std::string line;
  if (goal) {
    const Goal* g = goal->asString() ? goalNamed(*goal->asString()) : nullptr;
    if (!g) return fail("goal must be one of track, spend_less, save, debt, income_drop");
    line = std::string("Main goal: ") + g->label;
  }
  if (const jsonx::Value* v = body.find("goalText")) {
    auto text = clearableText(*v, "goalText", kMaxGoalText);
    if (!text) return fail(text.error());
    // Joins both members into one line: goal "save" with text "a bike" gives "Main goal: Save for
    // something: a bike". The text alone stands without a prefix, and a cleared text adds nothing.
    if (const std::string* s = text->asString()) line += (line.empty() ? "" : ": ") + *s;
  }
  if (!line.empty())
    if (auto ok = appendLine(profile, "goals", line, today); !ok) return fail(ok.error());
  if (const jsonx::Value* v = body.find("monthlyIncome")) {
    std::optional<int64_t> minor;
    if (!v->isNull()) {
      minor = v->asString() ? money::parseAmount(*v->asString()) : std::nullopt;
      if (!minor) return fail("monthlyIncome must be an amount such as \"2500\", or null");
    }
    // Null, zero and negative amounts all store an empty text, meaning no income is given.
    profile.set("monthlyIncome", minor && *minor > 0 ? money::formatAmount(*minor) : "");
  }
  if (const jsonx::Value* v = body.find("mainCurrency")) {
    auto code = currencyMember(*v);
    if (!code) return fail(code.error());
    if (auto ok = b.currency(*code); !ok) return fail(ok.error());
  }
  // Set on each successful request, even if it brings no other change, so repeating the onboarding
  // renews the time.
  b.user.set("onboardedAt", calendar::formatInstant(b.st.nowMs()));
  return {};
}

Reply onboarding(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Pending b{c.st, c.st.user, {}};
  const jsonx::Object before = storedProfile(c.st.ledger);
  jsonx::Object profile = before;
  if (auto ok = applyOnboarding(*body, b, profile); !ok) return invalidReply(ok.error());
  // Added before record, so that the profile joins the same batch as the user and ledger changes.
  if (!(profile == before)) b.changes.push_back(putProfile(c.st.ledger, profile, c.st.nowMs()));
  // A statement of its own because C++ does not fix the order of arguments: inside the call below,
  // the profile could be read before the batch is recorded.
  auto batch = b.record("Onboarding");
  return answer(c.st, std::move(batch), profileJSON(storedProfile(c.st.ledger)));
}

Reply config(Call&) {
  jsonx::Array goals;
  // Reads the same table as goalNamed, so each goal offered here is accepted by onboarding.
  for (const Goal& g : kGoals) {
    jsonx::Object o;
    o.append("id", g.id);
    o.append("label", g.label);
    goals.emplace_back(std::move(o));
  }
  jsonx::Object onboarding;
  onboarding.append("goals", std::move(goals));
  jsonx::Object doc;
  doc.append("onboarding", std::move(onboarding));
  jsonx::Array codes;
  // Written out by hand, while currencyMember asks money; a currency added there must be added
  // here to be offered.
  for (const char* code : {"BRL", "CHF", "EUR", "GBP", "JPY", "USD"}) codes.emplace_back(code);
  doc.append("currencies", std::move(codes));
  return json(200, std::move(doc));
}

}  // namespace

RenewalAlerts renewalAlertsOf(const jsonx::Object& user) {
  RenewalAlerts r;
  const jsonx::Value* v = user.find("renewalAlerts");
  const jsonx::Object* stored = v ? v->asObject() : nullptr;
  // Without a stored object the defaults of RenewalAlerts apply as a whole.
  if (!stored) return r;
  r.enabled = flagOf(*stored, "enabled");
  // A stored object without a list of periods means none, so the defaults are dropped first.
  // Entries that are not texts are skipped.
  r.periods.clear();
  if (const jsonx::Value* p = stored->find("periods"); p && p->asArray())
    for (const auto& name : *p->asArray())
      if (name.asString()) r.periods.push_back(*name.asString());
  r.minAmount = money::parseAmount(textOf(*stored, "minAmount"));
  r.days = intOf(*stored, "days").value_or(14);
  return r;
}

jsonx::Object userJSON(const State& st) {
  const jsonx::Object& u = st.user;
  jsonx::Object out;
  // A stored null counts as present: cleared notes are answered as null, notes never set as an
  // empty text.
  auto member = [&](const char* key, jsonx::Value fallback) {
    const jsonx::Value* v = u.find(key);
    out.append(key, v ? *v : std::move(fallback));
  };
  // The record's own members as stored (a seed may have removed one); the
  // settings after them, with the service's defaults.
  for (const char* key : {"id", "name", "email"})
    if (const jsonx::Value* v = u.find(key)) out.append(key, *v);
  out.append("mainCurrency", mainCurrencyOf(u));
  member("locale", "en-US");
  member("timezone", "UTC");
  // Computed from the ledger for each reply, so it follows budget changes without being kept in
  // the user record.
  out.append("budgetTotal", amountOrNull(budgetTotals(st.ledger).living));
  out.append("renewalAlerts", renewalJSON(renewalAlertsOf(u)));
  member("hasPassword", false);
  member("hasApple", false);
  member("aiNotes", "");
  member("onboardedAt", nullptr);
  // Passes on the remaining members of the record. The test keeps a key from appearing twice and
  // lets the computed values above win over stored ones.
  for (const auto& [key, value] : u)
    if (!out.contains(key)) out.append(key, value);
  return out;
}

// The path /api/v1/me is shared with addMeRoutes, which registers its GET; only the method tells
// them apart.
void addSettingsRoutes(Router& r) {
  r.add("PATCH", "/api/v1/me", patchMe);
  r.add("POST", "/api/v1/onboarding", onboarding);
  r.add("GET", "/api/v1/config", config);
}

}  // namespace budgora::sandbox
