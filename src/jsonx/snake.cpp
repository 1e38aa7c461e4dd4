// snake_case re-keying of the service's camelCase answers, and the rewrite of
// its database-style UTC times into RFC 3339.
#include <algorithm>

#include "jsonx/jsonx.h"
#include "jsonx/rules.h"

namespace budgora::jsonx {

namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Only plain camelCase words are re-keyed; anything else is the service's (or
// the user's) own spelling and stays.
bool camel(std::string_view key) {
  // An empty key, or one that starts with a capital or a digit, is not a word to re-key: "ID" and
  // "user_id" both stay as they are.
  if (key.empty() || !lower(key[0])) return false;
  for (char c : key)
    if (!lower(c) && !upper(c) && !digit(c)) return false;
  return true;
}

bool hasUpper(std::string_view key) {
  for (char c : key)
    if (upper(c)) return true;
  return false;
}

void snakeInPlace(Value& v);

// Drops every member whose key comes again later in the object.
void dropOverwritten(std::vector<Object::Member>& members) {
  size_t n = members.size();
  std::vector<bool> drop(n);
  bool any = false;
  // Up to 64 members are compared pairwise, which needs no sorting; larger objects sort indexes so
  // that the work does not grow with the square of their size.
  if (n <= 64) {
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n && !drop[i]; ++j)
        if (members[i].first == members[j].first) drop[i] = any = true;
  } else {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    // Stability keeps equal keys in member order, so an index followed by an equal key is an
    // earlier duplicate, and the last of each run stays unmarked.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].first < members[b].first; });
    for (size_t k = 0; k + 1 < n; ++k)
      if (members[order[k]].first == members[order[k + 1]].first) drop[order[k]] = any = true;
  }
  if (!any) return;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i)
    if (!drop[i]) {
      // The survivors close up in their original order; the test avoids moving a member onto
      // itself.
      if (w != i) members[w] = std::move(members[i]);
      ++w;
    }
  members.erase(members.begin() + static_cast<ptrdiff_t>(w), members.end());
}

// Re-keys one object's members in place. Two keys that meet under one
// snake_case spelling keep only the later member, as lookups and the writer
// would anyway.
void snakeObject(Object& o) {
  auto& members = o.members();
  bool renamed = false;
  for (auto& [key, val] : members) {
    // A key without capitals would come out unchanged, so skipping it also leaves `renamed` false
    // and saves the duplicate search.
    if (camel(key) && hasUpper(key)) {
      key = SnakeKey(key);
      renamed = true;
    }
    // The test sees the new spelling: "createdAt" is "created_at" by now. Only text held directly
    // by the key is rewritten, not strings in an array under it.
    if (std::string* s = val.asString(); s && rules::timeKey(key)) {
      if (size_t keep = rules::utcPrefix(*s)) {
        s->resize(keep);
        (*s)[10] = 'T';
        *s += 'Z';
      }
    }
    snakeInPlace(val);
  }
  // Duplicates that the input already had stay in place when no key was renamed.
  if (renamed) dropOverwritten(members);
}

void snakeInPlace(Value& v) {
  if (Object* o = v.asObject()) {
    snakeObject(*o);
  } else if (Array* a = v.asArray()) {
    for (Value& e : *a) snakeInPlace(e);
  }
}

bool digits(std::string_view s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (!digit(s[i])) return false;
  return true;
}

}  // namespace

size_t rules::utcPrefix(std::string_view t) {
  auto at = [&](size_t i, char c) { return i < t.size() && t[i] == c; };
  bool head = digits(t, 0, 4) && at(4, '-') && digits(t, 5, 2) && at(7, '-') && digits(t, 8, 2) &&
              at(10, ' ') && digits(t, 11, 2) && at(13, ':') && digits(t, 14, 2) && at(16, ':') &&
              digits(t, 17, 2);
  if (!head) return 0;
  // 19 is the length of "YYYY-MM-DD hh:mm:ss". Only digits and separators were checked, so a month
  // of 99 passes too.
  size_t i = 19;
  if (at(i, '.')) {
    size_t j = i + 1;
    while (j < t.size() && digit(t[j])) ++j;
    // A point with no digit after it is refused.
    if (j == i + 1) return 0;
    i = j;
  }
  std::string_view zone = t.substr(i);
  // "2024-01-02 03:04:05.6+00" gives 21 and becomes "2024-01-02T03:04:05.6Z"; an offset such as
  // "+02" gives 0, which leaves the text unchanged.
  return zone == "+00" || zone == "+00:00" ? i : 0;
}

std::string SnakeKey(std::string_view key) {
  if (!camel(key)) return std::string(key);
  std::string out;
  out.reserve(key.size() + 4);
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (!upper(c)) {
      out += c;
      continue;
    }
    bool prevUpper = i > 0 && upper(key[i - 1]);
    bool nextLower = i + 1 < key.size() && lower(key[i + 1]);
    // A run of capitals is one word, and its last capital starts the next word if a lowercase
    // letter follows: "userIDCard" becomes "user_id_card", "userID" becomes "user_id".
    if (i > 0 && (!prevUpper || nextLower)) out += '_';
    out += static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string RFC3339(std::string_view t) {
  size_t keep = rules::utcPrefix(t);
  if (!keep) return std::string(t);
  std::string out(t.substr(0, keep));
  out[10] = 'T';
  out += 'Z';
  return out;
}

// Works on a copy, so the caller's tree keeps its keys and times.
Value Snake(const Value& v) { return Snake(Value(v)); }

Value Snake(Value&& v) {
  Value out = std::move(v);
  snakeInPlace(out);
  return out;
}

}  // namespace budgora::jsonx
