/*
 * Checks the members of a write one by one, copies the accepted ones into an item, and holds the
 * small helpers the write handlers share. Each reader fetches its member through take(), which
 * yields nothing for an absent key or once a refusal is stored, so a chain of calls stops working
 * at its first failure. Members accepted before that failure are already in the item, so a caller
 * has to ask done() before keeping it.
 */
#include "sandbox/ledger/member_input.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {

namespace {

// An empty string counts as blank too, since the search then finds nothing.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A bounded copy of outside input for a message.
std::string shown(std::string_view s) {
  // Counted in bytes, not characters, which is why the cut below may have to move.
  constexpr size_t kMax = 40;
  if (s.size() <= kMax) return fmt::format("\"{}\"", s);
  // UTF-8 continuation bytes have the form 10xxxxxx, so the cut steps back to the start of a
  // character. With a three-byte character in bytes 39 to 41, s[40] is a continuation byte and
  // s[39] is not: the cut lands on 39 and the character is dropped whole.
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("\"{}…\"", s.substr(0, cut));
}

}  // namespace

// The member is counted before its value is checked. That does no harm, because a refusal makes
// done() return the error instead of the count. A member that is present but null is counted as
// well.
const jsonx::Value* MemberInput::take(std::string_view key) {
  if (err_) return nullptr;
  const jsonx::Value* v = body_.find(key);
  if (v) ++applied_;
  return v;
}

// The first refusal wins. The message starts with the key, so `why` has to read on from it, as in
// "kind must be ...".
void MemberInput::refuse(std::string_view key, std::string_view why) {
  if (!err_) err_ = Err(fmt::format("{} {}", key, why));
}

MemberInput& MemberInput::text(std::string_view key, size_t maxLen, bool blankOk) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  const std::string* s = v->asString();
  // The order decides the message: a text that is both blank and too long is reported as blank.
  if (!s)
    refuse(key, "must be a text");
  else if (!blankOk && blank(*s))
    refuse(key, "cannot be blank");
  else if (s->size() > maxLen)
    refuse(key, fmt::format("is longer than {} bytes", maxLen));
  else
    item_.set(std::string(key), *s);
  return *this;
}

MemberInput& MemberInput::nullableText(std::string_view key, size_t maxLen) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  // Null is stored rather than skipped, so a change can clear the member; leaving the key out
  // keeps the old value.
  if (v->isNull()) {
    item_.set(std::string(key), nullptr);
    return *this;
  }
  const std::string* s = v->asString();
  if (!s)
    refuse(key, "must be a text or null");
  else if (s->size() > maxLen)
    refuse(key, fmt::format("is longer than {} bytes", maxLen));
  else
    item_.set(std::string(key), *s);
  return *this;
}

MemberInput& MemberInput::choice(std::string_view key,
                                 std::initializer_list<std::string_view> choices) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  const std::string* s = v->asString();
  // The match is exact, including case. A value that is not a text matches nothing and gets the
  // same refusal as an unknown word.
  for (std::string_view c : choices)
    if (s && *s == c) {
      item_.set(std::string(key), *s);
      return *this;
    }
  std::string list;
  for (std::string_view c : choices) list += (list.empty() ? "\"" : ", \"") + std::string(c) + "\"";
  refuse(key, "must be one of " + list);
  return *this;
}

MemberInput& MemberInput::boolean(std::string_view key) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  if (!v->isBool())
    refuse(key, "must be true or false");
  else
    item_.set(std::string(key), *v);
  return *this;
}

MemberInput& MemberInput::date(std::string_view key, bool nullable) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  if (nullable && v->isNull()) {
    item_.set(std::string(key), nullptr);
    return *this;
  }
  const std::string* s = v->asString();
  // Null reaches this check when it is not allowed and is refused as "no text".
  if (!s || !calendar::isDate(*s))
    refuse(key, fmt::format("must be a real day YYYY-MM-DD{} (got {})", nullable ? " or null" : "",
                            s ? shown(*s) : "no text"));
  else
    item_.set(std::string(key), *s);
  return *this;
}

MemberInput& MemberInput::amount(std::string_view key) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  const std::string* s = v->asString();
  // The parser takes no sign, so "-5" fails here, while "0.00" parses and is refused for not being
  // positive. The accepted value is written back in one form: "12.5" becomes 1250 and is stored as
  // "12.50".
  auto a = s ? money::parseAmount(*s) : std::nullopt;
  if (!a || *a <= 0 || *a > money::kMaxMinor)
    refuse(key, fmt::format("must be a positive amount with at most 2 decimals, such as \"12.50\" "
                            "(got {})",
                            s ? shown(*s) : "no text"));
  else
    item_.set(std::string(key), money::formatAmount(*a));
  return *this;
}

MemberInput& MemberInput::signedAmount(std::string_view key) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  const std::string* s = v->asString();
  std::string_view digits = s ? std::string_view(*s) : std::string_view();
  const bool negative = digits.starts_with('-');
  // Only one minus is removed, because parseAmount() takes none: "-12.5" parses as 1250 and is
  // stored as "-12.50", while "--5" leaves "-5" and is refused. Zero is allowed here.
  if (negative) digits.remove_prefix(1);
  auto a = s ? money::parseAmount(digits) : std::nullopt;
  if (!a || *a > money::kMaxMinor)
    refuse(key,
           fmt::format("must be an amount with at most 2 decimals, such as \"-12.50\" (got {})",
                       s ? shown(*s) : "no text"));
  else
    item_.set(std::string(key), money::formatAmount(negative ? -*a : *a));
  return *this;
}

MemberInput& MemberInput::currency(std::string_view key) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  const std::string* s = v->asString();
  // The rate lookup serves only as a membership test. Codes are compared exactly, so "eur" is
  // refused.
  if (!s || !money::eurValue(*s))
    refuse(key, "must be one of " + money::knownCurrencies());
  else
    item_.set(std::string(key), *s);
  return *this;
}

MemberInput& MemberInput::reference(std::string_view key, const Ledger& l, std::string_view what) {
  const jsonx::Value* v = take(key);
  if (!v) return *this;
  if (v->isNull()) {
    item_.set(std::string(key), nullptr);
    return *this;
  }
  const std::string* s = v->asString();
  // "category" and "account" have lookups of their own; any other `what` is taken as a collection
  // name. A value that is not a text is never looked up.
  const bool found = s && (what == "category"  ? l.category(*s) != nullptr
                           : what == "account" ? l.account(*s) != nullptr
                                               : findItem(l.items(what), *s) != nullptr);
  if (!found)
    refuse(key, fmt::format("names no {} {}", what == "people" ? "person" : what,
                            s ? shown(*s) : "(not a text)"));
  else
    item_.set(std::string(key), *s);
  return *this;
}

// A count of 0 is a success, so a caller that needs at least one change has to test for it.
Result<int> MemberInput::done() const {
  if (err_) return fail(*err_);
  return applied_;
}

jsonx::Object freshItem(const Ledger& l, std::string_view collection) {
  jsonx::Object o;
  std::string id;
  // Draws again until no item of the collection has the id. The collection name must be a known
  // one, as the lookup of its defaults is dereferenced directly.
  do id = newUUID();
  while (findItem(l.items(collection), id));
  o.append("id", id);
  for (const auto& [key, value] : findCollection(collection)->defaults) o.append(key, value);
  return o;
}

// The pointer reaches into `items` itself, so it must not be used after that item is erased.
jsonx::Object* itemIn(Items& items, std::string_view id) {
  for (auto& item : items)
    if (textOf(item, "id") == id) return &item;
  return nullptr;
}

jsonx::Object takeItem(Items& items, std::string_view id) {
  auto it =
      std::ranges::find_if(items, [&](const jsonx::Object& o) { return textOf(o, "id") == id; });
  // Moved out before the erase, which destroys the element. The iterator is not compared with the
  // end, so callers look the id up first.
  jsonx::Object out = std::move(*it);
  items.erase(it);
  return out;
}

Result<jsonx::Object> writeBody(const httplib::Request& req) {
  // A body of spaces or line breaks reads as {} too, which leaves it to the caller to refuse
  // missing members.
  if (blank(req.body)) return jsonx::Object();
  auto v = jsonObjectBody(req);
  if (!v) return fail(v.error());
  return *v->asObject();
}

Reply invalidReply(const Err& e) { return apiError(400, "VALIDATION", e.message()); }

Reply notFoundReply(std::string_view what, std::string_view id) {
  return apiError(404, "NOT_FOUND", fmt::format("no {} {}", what, id));
}

// Only A to Z are folded; other bytes must match exactly, so "É" and "é" differ. Folding keeps the
// length, which makes the early size check valid.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The sign is handled here because parseAmount() refuses it: "-3.00" gives 300, then -300. Text
// that does not parse adds nothing to a sum.
int64_t hundredths(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  auto a = money::parseAmount(text);
  if (!a) return 0;
  return negative ? -*a : *a;
}

}  // namespace budgora::sandbox
