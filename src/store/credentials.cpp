/*
 * Turns a login record into the JSON text the stores keep, and that text back into a record.
 * Reading is lenient about absence and strict about type: a missing or null member leaves its
 * field at the default, while one of the wrong type makes the whole record unreadable. A record
 * without tokens is reported as no login, so callers can tell an empty slot from a damaged one.
 */
#include "jsonx/jsonx.h"
#include "output/output.h"
#include "store/store.h"

namespace budgora::store {

std::string Credentials::json(bool indent) const {
  const std::pair<const char*, std::string> members[] = {
      {"api_url", APIURL},
      {"client_id", ClientID},
      {"access_token", AccessToken},
      {"access_expires_at", formatTime(AccessExpiresAt)},
      {"refresh_token", RefreshToken},
      {"email", Email},
      {"stored_at", formatTime(StoredAt)},
  };
  // Members in field order (the writer would sort them); the writer still
  // does every string's escaping.
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : members) {
    // Skipped before the comma is written, so the separators stay right; other empty members are
    // written as "".
    if (value.empty() && std::string_view(key) == "email") continue;
    if (!first) out += ',';
    first = false;
    if (indent) out += "\n  ";
    out += output::toJSON(jsonx::Value(key));
    out += indent ? ": " : ":";
    out += output::toJSON(jsonx::Value(value));
  }
  out += indent ? "\n}" : "}";
  return out;
}

namespace {

// A member that must be a text when present (null counts as absent).
Result<> textField(const jsonx::Object& o, std::string_view key, std::string& out) {
  const jsonx::Value* v = o.find(key);
  if (!v || v->isNull()) return {};
  if (!v->asString()) return fail("member \"" + std::string(key) + "\" is not a string");
  out = *v->asString();
  return {};
}

Result<> timeField(const jsonx::Object& o, std::string_view key, Time& out) {
  const jsonx::Value* v = o.find(key);
  if (!v || v->isNull()) return {};
  if (!v->asString()) return fail("member \"" + std::string(key) + "\" is not a string");
  auto t = TRY(parseTime(*v->asString()));
  out = t;
  return {};
}

}  // namespace

Result<Credentials> decode(std::string_view bytes, std::string_view source) {
  auto unreadable = [source](Err e) {
    if (!source.empty()) e = Err::wrapf(std::string(source), std::move(e));
    return fail(Err::wrapf(ErrUnreadable, ErrUnreadable.text, std::move(e)));
  };
  auto v = jsonx::Decode(bytes);
  if (!v) return unreadable(v.error());
  Credentials c;
  // Must come before the object test, which would report a null record as damage.
  if (v->isNull()) return fail(Err::of(ErrNoCredentials));
  const jsonx::Object* o = v->asObject();
  if (!o) return unreadable(Err("the record is not a JSON object"));
  // The braced list runs all seven reads before the loop looks at a result; the first failure in
  // this order is returned.
  for (auto r : {textField(*o, "api_url", c.APIURL), textField(*o, "client_id", c.ClientID),
                 textField(*o, "access_token", c.AccessToken),
                 timeField(*o, "access_expires_at", c.AccessExpiresAt),
                 textField(*o, "refresh_token", c.RefreshToken), textField(*o, "email", c.Email),
                 timeField(*o, "stored_at", c.StoredAt)})
    if (!r) return unreadable(r.error());
  // Either token alone is enough to keep the record.
  if (c.AccessToken.empty() && c.RefreshToken.empty()) return fail(Err::of(ErrNoCredentials));
  return c;
}

}  // namespace budgora::store
