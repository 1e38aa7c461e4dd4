/*
 * Builds the JSON body of a request flag by flag and keeps the first error until the end. The
 * field methods return the body so that calls can be chained, and once an error is held the later
 * ones add nothing. The edit_ setting separates a change, which sends only flags that were passed,
 * from a new record. take() or takeChange() ends the chain by returning the error or moving the
 * object out, so the body is spent afterwards.
 */
#include <fmt/format.h>

#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

bool body::given(std::string_view flag) const {
  // A rule that names a flag the command does not have is a mistake in the
  // command, not a flag left out: it fails the body instead of sending less.
  if (!c_.lookupFlag(flag)) {
    if (!err_) err_ = Err(fmt::format("the command {} has no flag --{}", c_.path(), flag));
    return false;
  }
  return c_.changed(flag);
}

// A new record sends any non-empty value, so a default can go out without its flag being passed;
// an edit needs the flag. An empty value is never sent, so this method cannot clear a field.
body& body::text(std::string_view flag, const std::string& value, std::string_view key) {
  if (!err_ && !value.empty() && (!edit_ || given(flag))) o_.set(std::string(key), value);
  return *this;
}

// An empty value is sent too: passing the flag with "" sets the key to an empty text.
body& body::raw(std::string_view flag, const std::string& value, std::string_view key) {
  if (!err_ && given(flag)) o_.set(std::string(key), value);
  return *this;
}

body& body::nullable(std::string_view flag, const std::string& value, std::string_view key) {
  if (err_ || !given(flag)) return *this;
  // Blank or only spaces clears the field with null; anything else is sent as typed, with its
  // spaces.
  if (trimSpace(value).empty())
    o_.set(std::string(key), nullptr);
  else
    o_.set(std::string(key), value);
  return *this;
}

// Both conditions count: a switch passed as false was given but is not on, and adds nothing.
body& body::whenOn(std::string_view flag, bool on, std::string_view key, jsonx::Value value) {
  if (!err_ && on && given(flag)) o_.set(std::string(key), std::move(value));
  return *this;
}

body& body::whenGiven(std::string_view flag, std::string_view key, jsonx::Value value) {
  if (!err_ && given(flag)) o_.set(std::string(key), std::move(value));
  return *this;
}

body& body::date(std::string_view flag, const std::string& value, std::string_view key) {
  if (err_ || !given(flag)) return *this;
  // A failed check stores the error first, and set() then does nothing, so the bad date never
  // enters the body.
  return check(requireDate(c_, flag, value)).set(key, value);
}

body& body::oneOf(std::string_view flag, const std::string& value, std::string_view key,
                  const std::vector<std::string>& choices) {
  if (err_ || !given(flag)) return *this;
  return check(oneOfFlag(c_, flag, value, choices)).set(key, value);
}

body& body::set(std::string_view key, jsonx::Value value) {
  if (!err_) o_.set(std::string(key), std::move(value));
  return *this;
}

// The resolver has three outcomes: an error, an id, or no id at all. No id becomes null in an
// edit, which clears the field, and is left out of a new record, where there is nothing to clear.
body& body::ref(
    std::string_view flag, const std::string& word, std::string_view key,
    const std::function<Result<std::optional<std::string>>(std::string_view)>& resolve) {
  if (err_ || !given(flag)) return *this;
  auto r = resolve(word);
  if (!r) {
    err_ = r.error();
  } else if (*r) {
    o_.set(std::string(key), std::move(**r));
  } else if (edit_) {
    o_.set(std::string(key), nullptr);
  }
  return *this;
}

body& body::id(std::string_view flag, const std::string& word, std::string_view key,
               const std::function<Result<std::string>(std::string_view)>& resolve) {
  // An empty word is skipped before resolving, so unlike ref() this cannot clear a field.
  if (err_ || word.empty() || (edit_ && !given(flag))) return *this;
  auto r = resolve(word);
  if (!r)
    err_ = r.error();
  else
    o_.set(std::string(key), std::move(*r));
  return *this;
}

body& body::check(Result<> r) {
  // The first error wins, so the order of the calls decides which problem the user is told about.
  if (!err_ && !r) err_ = r.error();
  return *this;
}

body& body::refuse(std::string_view msg) {
  if (!err_) err_ = usageError(c_, msg);
  return *this;
}

body& body::dateOrNone(std::string_view flag, const std::string& value, std::string_view key) {
  if (err_ || !given(flag)) return *this;
  // Unlike date(), this trims first and sends the trimmed day: " 2026-12-01 " goes out as
  // "2026-12-01".
  const std::string_view day = trimSpace(value);
  if (clears(day))
    o_.set(std::string(key), nullptr);
  else if (isDate(day))
    o_.set(std::string(key), std::string(day));
  else
    err_ = usagef(c_, "--{} must be YYYY-MM-DD or none", flag);
  return *this;
}

Result<jsonx::Object> body::take() {
  if (err_) return fail(*err_);
  return std::move(o_);
}

Result<jsonx::Object> body::takeChange() {
  if (err_) return fail(*err_);
  // A field set to null still counts as a change, because its key is in the object; only a body
  // with no keys is refused.
  if (o_.empty()) return fail(usagef(c_, "nothing to change; pass at least one flag"));
  return std::move(o_);
}

}  // namespace budgora::cmd::kit
