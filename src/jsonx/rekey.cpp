// The re-keying writer: simdjson's on-demand walk over a list answer, each
// item written into the document's text as it is read. Its output is the
// writer's for the Snake copy of the item, byte for byte; the differential
// tests hold the two together.
#include "jsonx/rekey.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "jsonx/jsonx.h"
#include "jsonx/rules.h"
#include "jsonx/tokens.h"

namespace budgora::jsonx {

namespace od = simdjson::ondemand;

namespace {

// A key as the document writes it, worked out once per listing: a page of
// 200 items repeats the same dozen keys.
struct Key {
  std::string snake;   // the re-keyed text, which the members sort by
  std::string quoted;  // "\"snake\": "
  bool times = false;  // its text values are times to rewrite
  // The place of `snake` among the known keys' (equal texts, equal ranks), so
  // that members sort by comparing numbers; kUnranked past the cache's bound.
  uint32_t rank = 0;
  // The key as the input spells it, when it has no escapes; and the key that
  // followed it last time, which is most often the one that follows it again.
  std::string_view plain;
  Key* next = nullptr;
};

constexpr uint32_t kUnranked = UINT32_MAX;
// Keys remembered per listing: an answer keyed by ids must not grow the
// cache (and its re-ranking) without end.
constexpr size_t kMostKeys = 1024;

bool before(const Key& a, const Key& b) {
  if (a.rank != kUnranked && b.rank != kUnranked) return a.rank < b.rank;
  return a.snake < b.snake;
}
bool same(const Key& a, const Key& b) {
  if (a.rank != kUnranked && b.rank != kUnranked) return a.rank == b.rank;
  return a.snake == b.snake;
}

struct Hash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One member written: its key and where its text ("key": value) lies in the output.
struct Span {
  const Key* key;
  size_t begin, end;
};

// A string's text, unescaped; `plain` when it is the input's own bytes, and
// then `high` when a byte of 0x7F or above is among them.
bool stringText(od::value& v, std::string_view& s, bool* plain = nullptr, bool* high = nullptr) {
  const bool own = tokens::plainString(v.raw_json_token(), s, high);
  if (plain) *plain = own;
  return own ? !tokens::consumeString(v) : !v.get_string().get(s);
}

// Appends `n` bytes that `write` puts at the pointer it is given, growing the
// text as append does (by doubling) but with one check for the whole run.
template <class F>
void put(std::string& out, size_t n, F&& write) {
  const size_t at = out.size();
  if (out.capacity() - at < n) out.reserve(std::max(2 * out.capacity(), at + n));
  out.resize_and_overwrite(at + n, [&](char* p, size_t size) {
    write(p + at);
    return size;
  });
}

// The line break and indent before a value `level` deep.
constexpr std::string_view kBreak =
    "\n                                                                ";

class Walk {
 public:
  std::string* out = nullptr;

  // Forgets the members of objects a failed walk left open; `end` is where
  // the next answer's text ends.
  void reset(const char* end) {
    end_ = end;
    spans_.clear();
    unranked_.clear();
  }

  bool value(od::value v, int level, int depth) {
    od::json_type t;
    if (v.type().get(t)) return false;
    switch (t) {
      case od::json_type::object:
        return object(v, level, depth);
      case od::json_type::array:
        return array(v, level, depth);
      case od::json_type::string:
        return string(v, false);
      case od::json_type::number: {
        std::string_view n = tokens::trimRight(v.raw_json_token());
        if (!ValidNumber(n)) return false;
        out->append(n);
        return true;
      }
      case od::json_type::boolean: {
        bool b;
        if (v.get_bool().get(b)) return false;
        out->append(b ? "true" : "false");
        return true;
      }
      case od::json_type::null: {
        bool isNull;
        if (v.is_null().get(isNull) || !isNull) return false;
        out->append("null");
        return true;
      }
    }
    return false;
  }

  // The text of a key, unescaped.
  static bool keyText(od::field& f, std::string_view& key) {
    return tokens::plainKey(f.key().raw(), key) || !f.unescaped_key().get(key);
  }

 private:
  bool string(od::value v, bool times) {
    std::string_view s;
    bool plain = false, high = true;
    if (!stringText(v, s, &plain, &high)) return false;
    if (size_t keep = times ? rules::utcPrefix(s) : 0) {
      // "YYYY-MM-DD" "T" "hh:mm:ss..." "Z": the time in UTC as the writer words it.
      put(*out, keep + 3, [&](char* p) {
        *p = '"';
        std::memcpy(p + 1, s.data(), 10);
        p[11] = 'T';
        std::memcpy(p + 12, s.data() + 11, keep - 11);
        p[keep + 1] = 'Z';
        p[keep + 2] = '"';
      });
    } else if (plain && !(high && HasGuarded(s))) {
      // Valid UTF-8 without escapes or control characters: the writer would
      // write these very bytes.
      put(*out, s.size() + 2, [&](char* p) {
        *p = '"';
        std::memcpy(p + 1, s.data(), s.size());
        p[s.size() + 1] = '"';
      });
    } else {
      AppendString(*out, s);
    }
    return true;
  }

  void newline(int level) {
    const size_t n = 1 + static_cast<size_t>(level) * 2;
    if (n <= kBreak.size()) {
      out->append(kBreak.data(), n);
    } else {
      *out += '\n';
      out->append(n - 1, ' ');
    }
  }

  // The key of a member, tried first against `guess` (a byte comparison
  // instead of a hash).
  Key* key(od::field& f, Key* guess) {
    const char* raw = f.key().raw();
    if (guess && !guess->plain.empty()) {
      const size_t n = guess->plain.size();
      if (size_t(end_ - raw) > n && std::memcmp(raw, guess->plain.data(), n) == 0 && raw[n] == '"')
        return guess;
    }
    std::string_view text;
    const bool plain = tokens::plainKey(raw, text);
    if (!plain && f.unescaped_key().get(text)) return nullptr;
    if (auto it = keys_.find(text); it != keys_.end()) return &it->second;
    Key k;
    k.snake = SnakeKey(text);
    AppendString(k.quoted, k.snake);
    k.quoted += ": ";
    k.times = rules::timeKey(k.snake);
    if (keys_.size() >= kMostKeys) {
      k.rank = kUnranked;
      return &unranked_.emplace_back(std::move(k));
    }
    auto it = keys_.emplace(std::string(text), std::move(k)).first;
    if (plain) it->second.plain = it->first;
    rerank();
    return &it->second;
  }

  void rerank() {
    std::vector<Key*> all;
    all.reserve(keys_.size());
    for (auto& [text, k] : keys_) all.push_back(&k);
    std::sort(all.begin(), all.end(),
              [](const Key* a, const Key* b) { return a->snake < b->snake; });
    uint32_t rank = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (i > 0 && all[i]->snake != all[i - 1]->snake) ++rank;
      all[i]->rank = rank;
    }
  }

  bool object(od::value v, int level, int depth) {
    if (depth >= MaxDepth) return false;
    od::object o;
    if (v.get_object().get(o)) return false;
    const size_t open = out->size();
    *out += '{';
    const size_t base = spans_.size();
    bool sorted = true;
    Key** first = depth < kGuessDepth ? &first_[size_t(depth)] : nullptr;
    Key* prev = nullptr;
    for (auto field : o) {
      od::field f;
      if (std::move(field).get(f)) return false;
      Key* k = key(f, prev ? prev->next : first ? *first : nullptr);
      if (!k) return false;
      // Guesses only between remembered keys: the others last one page.
      if (k->rank != kUnranked) {
        if (!prev && first) *first = k;
        if (prev) prev->next = k;
        prev = k;
      } else {
        prev = nullptr;
        first = nullptr;
      }
      const bool comma = spans_.size() > base;
      if (comma && !before(*spans_.back().key, *k)) sorted = false;
      // ",", the line break and indent, and the key, in one run.
      const size_t indent = 1 + static_cast<size_t>(level + 1) * 2;
      if (indent > kBreak.size()) {
        if (comma) *out += ',';
        newline(level + 1);
      }
      const size_t lead = indent <= kBreak.size() ? size_t(comma) + indent : 0;
      const size_t begin = out->size() + lead;
      put(*out, lead + k->quoted.size(), [&](char* p) {
        if (lead) {
          if (comma) *p = ',';
          std::memcpy(p + comma, kBreak.data(), indent);
        }
        std::memcpy(p + lead, k->quoted.data(), k->quoted.size());
      });
      od::value member = f.value();
      bool ok =
          k->times && isString(member) ? string(member, true) : value(member, level + 1, depth + 1);
      if (!ok) return false;
      spans_.push_back({k, begin, out->size()});
    }
    if (spans_.size() == base) {
      *out += '}';
      return true;
    }
    if (!sorted) reorder(open, base, level);
    spans_.resize(base);
    newline(level);
    *out += '}';
    return true;
  }

  static bool isString(od::value& v) {
    od::json_type t;
    return !v.type().get(t) && t == od::json_type::string;
  }

  // The members in key order, stably, keeping only the last of equal keys:
  // what Snake and the writer make of an object the service sent unsorted.
  void reorder(size_t open, size_t base, int level) {
    const size_t from = open + 1;
    scratch_.assign(*out, from, std::string::npos);
    auto first = spans_.begin() + static_cast<ptrdiff_t>(base);
    auto less = [](const Span& a, const Span& b) { return before(*a.key, *b.key); };
    if (spans_.end() - first <= 16) {
      for (auto it = first + 1; it < spans_.end(); ++it)  // insertion sort: stable, fast when small
        for (auto k = it; k > first && less(*k, *(k - 1)); --k) std::iter_swap(k, k - 1);
    } else {
      std::stable_sort(first, spans_.end(), less);
    }
    out->resize(from);
    bool any = false;
    for (auto it = first; it != spans_.end(); ++it) {
      if (it + 1 != spans_.end() && same(*(it + 1)->key, *it->key)) continue;
      if (any) *out += ',';
      any = true;
      newline(level + 1);
      out->append(scratch_, it->begin - from, it->end - it->begin);
    }
  }

  bool array(od::value v, int level, int depth) {
    if (depth >= MaxDepth) return false;
    od::array a;
    if (v.get_array().get(a)) return false;
    *out += '[';
    bool any = false;
    for (auto elem : a) {
      od::value e;
      if (std::move(elem).get(e)) return false;
      if (any) *out += ',';
      any = true;
      newline(level + 1);
      if (!value(e, level + 1, depth + 1)) return false;
    }
    if (any) newline(level);
    *out += ']';
    return true;
  }

  std::unordered_map<std::string, Key, Hash, std::equal_to<>> keys_;
  std::deque<Key> unranked_;  // this page's keys past the bound
  static constexpr int kGuessDepth = 8;
  std::array<Key*, kGuessDepth> first_{};  // the first key of the last object, by depth
  const char* end_ = nullptr;              // the end of the answer's text
  std::vector<Span> spans_;
  std::string scratch_;
};

}  // namespace

struct ListRekeyer::Impl {
  od::parser parser;
  Walk walk;
  std::string discard;  // what members other than the items are written to

  bool items(od::value v, std::string& out, int level, size_t before, ListPage& page) {
    od::json_type t;
    if (v.type().get(t)) return false;
    if (t != od::json_type::array) return skip(v, 1);
    od::array a;
    if (v.get_array().get(a)) return false;
    walk.out = &out;
    for (auto elem : a) {
      od::value e;
      if (std::move(elem).get(e)) return false;
      out += before + page.items ? ",\n" : "\n";
      out.append(static_cast<size_t>(level) * 2, ' ');
      if (!walk.value(e, level, 2)) return false;
      ++page.items;
    }
    return true;
  }

  // A member that is not printed is still walked whole: an answer is
  // accepted or refused as the decoder would.
  bool skip(od::value v, int depth) {
    discard.clear();
    walk.out = &discard;
    return walk.value(v, 0, depth);
  }

  // The value as Str reads it.
  bool cursor(od::value v, std::string& into) {
    od::json_type t;
    if (v.type().get(t)) return false;
    into.clear();
    switch (t) {
      case od::json_type::string: {
        std::string_view s;
        if (!stringText(v, s)) return false;
        into = s;
        return true;
      }
      case od::json_type::number:
      case od::json_type::boolean:
        if (!skip(v, 1)) return false;
        into = discard;
        return true;
      default:
        return skip(v, 1);
    }
  }

  // With `out` null, only the cursors are read: the items are passed over
  // unread (and unchecked).
  bool page(std::string& answer, std::string* out, int level, size_t before, ListPage& got) {
    if (answer.capacity() < answer.size() + simdjson::SIMDJSON_PADDING)
      answer.reserve(answer.size() + simdjson::SIMDJSON_PADDING);
    simdjson::padded_string_view padded(answer.data(), answer.size(), answer.capacity());
    od::document doc;
    od::json_type t;
    od::value root;
    od::object o;
    if (parser.iterate(padded).get(doc) || doc.type().get(t) || t != od::json_type::object ||
        doc.get_value().get(root) || root.get_object().get(o))
      return false;
    const size_t mark = out ? out->size() : 0;
    walk.reset(answer.data() + answer.size());
    for (auto field : o) {
      od::field f;
      std::string_view key;
      if (std::move(field).get(f) || !Walk::keyText(f, key)) return false;
      od::value v = f.value();
      bool ok;
      if (key == "items") {
        if (!out) continue;
        // A later "items" replaces an earlier one, as lookups read it.
        out->resize(mark);
        got.items = 0;
        ok = items(v, *out, level, before, got);
      } else if (key == "nextCursor") {
        ok = cursor(v, got.nextCursor);
      } else if (key == "next_cursor") {
        ok = cursor(v, got.next_cursor);
      } else {
        ok = !out || skip(v, 1);
      }
      if (!ok) return false;
    }
    return true;
  }
};

ListRekeyer::ListRekeyer() : impl_(std::make_unique<Impl>()) {}
ListRekeyer::~ListRekeyer() = default;

Result<ListPage> ListRekeyer::Append(std::string& answer, std::string& out, int level,
                                     size_t before) {
  const size_t mark = out.size();
  try {
    ListPage got;
    if (impl_->page(answer, &out, level, before, got)) return got;
  } catch (const std::exception&) {
    // Out of memory, most likely: the tree path says so in its own words.
  }
  out.resize(mark);
  return fail("the list answer is not one the re-keying writer takes as it comes");
}

Result<ListPage> ListRekeyer::Cursors(std::string& answer) {
  try {
    ListPage got;
    if (impl_->page(answer, nullptr, 0, 0, got)) return got;
  } catch (const std::exception&) {
  }
  return fail("the list answer's cursors are not where the re-keying writer looks");
}

}  // namespace budgora::jsonx
