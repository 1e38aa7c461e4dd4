// Decode: simdjson's on-demand parser walked once into a Value tree.
#include <simdjson.h>

#include <cctype>
#include <optional>

#include "jsonx/jsonx.h"
#include "jsonx/tokens.h"

namespace budgora::jsonx {

namespace od = simdjson::ondemand;
using tokens::plainKey;
using tokens::plainString;
using tokens::trimRight;

namespace {

Err syntaxError(simdjson::error_code ec) {
  std::string msg = std::string("invalid JSON: ") + simdjson::error_message(ec);
  return ec == simdjson::DEPTH_ERROR ? Err::of(ErrTooDeep, std::move(msg)) : Err(std::move(msg));
}

// A number keeps its text; simdjson hands out the token with whatever white
// space follows it, and does not check its grammar, so both happen here.
Result<Value> numberOf(std::string_view raw) {
  std::string_view t = trimRight(raw);
  if (!ValidNumber(t)) return fail(syntaxError(simdjson::NUMBER_ERROR));
  return Value::number(std::string(t));
}

class Walker {
 public:
  simdjson::error_code ec = simdjson::SUCCESS;
  bool tooDeep = false;

  // Returns false on failure (ec or tooDeep set); `out` is the decoded value.
  bool value(od::value v, Value& out, int depth) {
    od::json_type t;
    if ((ec = v.type().get(t))) return false;
    switch (t) {
      case od::json_type::object:
        return object(v, out, depth);
      case od::json_type::array:
        return array(v, out, depth);
      case od::json_type::string: {
        std::string_view s;
        if (plainString(v.raw_json_token(), s)) {
          out = Value(std::string(s));
          return !(ec = tokens::consumeString(v));
        }
        if ((ec = v.get_string().get(s))) return false;
        out = Value(std::string(s));
        return true;
      }
      case od::json_type::number: {
        auto n = numberOf(v.raw_json_token());
        if (!n) return numberFailed();
        out = std::move(*n);
        return true;
      }
      case od::json_type::boolean: {
        bool b;
        if ((ec = v.get_bool().get(b))) return false;
        out = Value(b);
        return true;
      }
      case od::json_type::null: {
        bool isNull;
        if ((ec = v.is_null().get(isNull))) return false;
        if (!isNull) return failWith(simdjson::N_ATOM_ERROR);
        out = Value();
        return true;
      }
    }
    return failWith(simdjson::TAPE_ERROR);
  }

 private:
  bool failWith(simdjson::error_code e) {
    ec = e;
    return false;
  }
  bool numberFailed() { return failWith(simdjson::NUMBER_ERROR); }

 public:
  // Ready for another document; the stacks keep their room.
  Walker& reset() {
    ec = simdjson::SUCCESS;
    tooDeep = false;
    members_.clear();
    elements_.clear();
    return *this;
  }

 private:
  // Members and elements gather on shared stacks and move into a vector of
  // the exact size once the container ends: one allocation per container
  // instead of one per doubling. Children push above the parent's segment,
  // so a segment is addressed by its base index.
  bool object(od::value v, Value& out, int depth) {
    if (depth >= MaxDepth) {
      tooDeep = true;
      return false;
    }
    od::object o;
    if ((ec = v.get_object().get(o))) return false;
    size_t base = members_.size();
    for (auto field : o) {
      od::field f;
      if ((ec = std::move(field).get(f))) return false;
      std::string_view key;
      if (!plainKey(f.key().raw(), key) && (ec = f.unescaped_key().get(key))) return false;
      std::string k(key);
      Value member;
      if (!value(f.value(), member, depth + 1)) return false;
      members_.emplace_back(std::move(k), std::move(member));
    }
    auto first = members_.begin() + static_cast<ptrdiff_t>(base);
    Object obj;
    obj.members().assign(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
    members_.erase(first, members_.end());
    out = Value(std::move(obj));
    return true;
  }

  bool array(od::value v, Value& out, int depth) {
    if (depth >= MaxDepth) {
      tooDeep = true;
      return false;
    }
    od::array a;
    if ((ec = v.get_array().get(a))) return false;
    size_t base = elements_.size();
    for (auto elem : a) {
      od::value e;
      if ((ec = std::move(elem).get(e))) return false;
      Value item;
      if (!value(e, item, depth + 1)) return false;
      elements_.push_back(std::move(item));
    }
    auto first = elements_.begin() + static_cast<ptrdiff_t>(base);
    Array arr(std::make_move_iterator(first), std::make_move_iterator(elements_.end()));
    elements_.erase(first, elements_.end());
    out = Value(std::move(arr));
    return true;
  }

  std::vector<Object::Member> members_;
  std::vector<Value> elements_;
};

// The Walker's checks without the tree: for answers that are only shown as
// they came, where building every value would cost several times the text.
class Checker {
 public:
  simdjson::error_code ec = simdjson::SUCCESS;
  bool tooDeep = false;

  bool value(od::value v, int depth) {
    od::json_type t;
    if ((ec = v.type().get(t))) return false;
    switch (t) {
      case od::json_type::object:
        return object(v, depth);
      case od::json_type::array:
        return array(v, depth);
      case od::json_type::string: {
        std::string_view s;
        if (plainString(v.raw_json_token(), s)) return !(ec = tokens::consumeString(v));
        return !(ec = v.get_string().get(s));
      }
      case od::json_type::number:
        if (ValidNumber(trimRight(v.raw_json_token()))) return true;
        ec = simdjson::NUMBER_ERROR;
        return false;
      case od::json_type::boolean: {
        bool b;
        return !(ec = v.get_bool().get(b));
      }
      case od::json_type::null: {
        bool isNull;
        if ((ec = v.is_null().get(isNull))) return false;
        if (!isNull) ec = simdjson::N_ATOM_ERROR;
        return isNull;
      }
    }
    ec = simdjson::TAPE_ERROR;
    return false;
  }

 private:
  bool object(od::value v, int depth) {
    if (depth >= MaxDepth) return !(tooDeep = true);
    od::object o;
    if ((ec = v.get_object().get(o))) return false;
    for (auto field : o) {
      od::field f;
      if ((ec = std::move(field).get(f))) return false;
      std::string_view key;
      if (!plainKey(f.key().raw(), key) && (ec = f.unescaped_key().get(key))) return false;
      if (!value(f.value(), depth + 1)) return false;
    }
    return true;
  }

  bool array(od::value v, int depth) {
    if (depth >= MaxDepth) return !(tooDeep = true);
    od::array a;
    if ((ec = v.get_array().get(a))) return false;
    for (auto elem : a) {
      od::value e;
      if ((ec = std::move(elem).get(e))) return false;
      if (!value(e, depth + 1)) return false;
    }
    return true;
  }
};

Result<Value> walkerResult(Walker& w, Value v) {
  if (w.tooDeep)
    return fail(
        Err::of(ErrTooDeep, "invalid JSON: nesting deeper than " + std::to_string(MaxDepth)));
  if (w.ec) return fail(syntaxError(w.ec));
  return v;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The end of the number that starts at s[i] (i when it is malformed).
size_t numberEnd(std::string_view s, size_t i) {
  size_t n = s.size(), j = i;
  if (j < n && s[j] == '-') ++j;
  if (j >= n || !digit(s[j])) return i;
  if (s[j] == '0') {
    ++j;
  } else {
    while (j < n && digit(s[j])) ++j;
  }
  // A fraction or exponent that has begun must be complete.
  if (j < n && s[j] == '.') {
    if (++j >= n || !digit(s[j])) return i;
    while (j < n && digit(s[j])) ++j;
  }
  if (j < n && (s[j] == 'e' || s[j] == 'E')) {
    ++j;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j >= n || !digit(s[j])) return i;
    while (j < n && digit(s[j])) ++j;
  }
  return j;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of the first value's bytes (leading white space included), by
// bracket counting only: the prefix is then parsed properly. 0 when the first
// value does not end within the input.
size_t firstValueEnd(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && space(s[i])) ++i;
  if (i >= n) return 0;
  auto skipString = [&](size_t j) -> size_t {  // j just past the opening quote
    while (j < n) {
      if (s[j] == '\\') {
        j += 2;
      } else if (s[j] == '"') {
        return j + 1;
      } else {
        ++j;
      }
    }
    return 0;
  };
  char c = s[i];
  if (c == '"') return skipString(i + 1);
  if (c == '{' || c == '[') {
    size_t depth = 0;
    while (i < n) {
      char d = s[i];
      if (d == '"') {
        i = skipString(i + 1);
        if (i == 0) return 0;
        continue;
      }
      if (d == '{' || d == '[') ++depth;
      if (d == '}' || d == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return 0;
  }
  // A literal or a number: the run of characters that can belong to one.
  size_t j = i;
  while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '-' || s[j] == '+' ||
                   s[j] == '.'))
    ++j;
  if (c == '-' || digit(c)) {
    size_t e = numberEnd(s, i);
    return e == i ? 0 : e;
  }
  for (std::string_view lit : {"true", "false", "null"})
    if (s.substr(i, lit.size()) == lit) return i + lit.size();
  return j;
}

// Decodes `padded`, which simdjson indexes whole: trailing content that is
// not JSON makes this fail even when the first value is sound.
// A parser sets up its buffers on first use; small documents (the events of
// a stream come by the thousand) reuse this thread's, large ones get their
// own so that their buffers go with them.
constexpr size_t kReusedParserLimit = size_t{1} << 20;

// Whether anything but white space follows the first value of `s`.
bool contentAfterFirst(std::string_view s) {
  for (size_t i = firstValueEnd(s); i < s.size(); ++i)
    if (!space(s[i])) return true;
  return false;
}

// With `rest`, also tells whether anything but white space follows the value.
Result<Value> decodePadded(simdjson::padded_string_view padded, bool* rest = nullptr) {
  const bool small = padded.length() <= kReusedParserLimit;
  thread_local od::parser reused;
  std::optional<od::parser> own;
  od::parser& parser = small ? reused : own.emplace();
  od::document doc;
  if (auto ec = parser.iterate(padded).get(doc)) return fail(syntaxError(ec));
  od::json_type t;
  if (auto ec = doc.type().get(t)) return fail(syntaxError(ec));
  if (rest && t != od::json_type::object && t != od::json_type::array)
    *rest = contentAfterFirst(std::string_view(padded.data(), padded.length()));
  switch (t) {
    case od::json_type::object:
    case od::json_type::array: {
      od::value root;
      if (auto ec = doc.get_value().get(root)) return fail(syntaxError(ec));
      // As the parser: a walker's stacks keep their room for the next small document.
      thread_local Walker reusedWalker;
      std::optional<Walker> ownWalker;
      Walker& w = small ? reusedWalker.reset() : ownWalker.emplace();
      Value out;
      w.value(root, out, 0);
      // Once the root is walked, the document reports its place as out of
      // bounds only when no token is left after it.
      const char* at = nullptr;
      if (rest && !w.ec && !w.tooDeep)
        *rest = doc.current_location().get(at) != simdjson::OUT_OF_BOUNDS;
      return walkerResult(w, std::move(out));
    }
    case od::json_type::string: {
      std::string_view s, raw;
      if (auto ec = doc.raw_json_token().get(raw)) return fail(syntaxError(ec));
      if (plainString(raw, s)) return Value(std::string(s));
      if (auto ec = doc.get_string().get(s)) return fail(syntaxError(ec));
      return Value(std::string(s));
    }
    case od::json_type::number: {
      std::string_view raw;
      if (auto ec = doc.raw_json_token().get(raw)) return fail(syntaxError(ec));
      return numberOf(raw);
    }
    case od::json_type::boolean:
    case od::json_type::null: {
      // The literal is read from its token: this simdjson's root checks for
      // "true", "false" and "null" refuse some white space after them.
      std::string_view raw;
      if (auto ec = doc.raw_json_token().get(raw)) return fail(syntaxError(ec));
      std::string_view lit = trimRight(raw);
      if (lit == "true") return Value(true);
      if (lit == "false") return Value(false);
      if (lit == "null") return Value();
      return fail(syntaxError(t == od::json_type::null ? simdjson::N_ATOM_ERROR
                                                       : simdjson::INCORRECT_TYPE));
    }
  }
  return fail(syntaxError(simdjson::TAPE_ERROR));
}

Result<Value> decodeWhole(std::string_view bytes, bool* rest = nullptr) {
  simdjson::padded_string padded(bytes.data(), bytes.size());
  return decodePadded(padded, rest);
}

// The first value of `bytes`, parsed from `whole` (the same bytes, padded)
// when that succeeds.
Result<Value> decodeFirst(std::string_view bytes, simdjson::padded_string_view whole) {
  try {
    auto all = decodePadded(whole);
    if (all) return all;
    // simdjson looks at the whole input; when that failed, parse again only
    // the first value's bytes so that what follows it is not examined.
    size_t end = firstValueEnd(bytes);
    if (end == 0 || end >= bytes.size()) return all;
    std::string_view rest = bytes.substr(end);
    while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return all;
    return decodeWhole(bytes.substr(0, end));
  } catch (const std::bad_alloc&) {
    return fail("invalid JSON: out of memory");
  } catch (const std::exception& e) {
    return fail(std::string("invalid JSON: ") + e.what());
  }
}

}  // namespace

Result<Value> Decode(std::string_view bytes) {
  try {
    simdjson::padded_string padded(bytes.data(), bytes.size());
    return decodeFirst(bytes, padded);
  } catch (const std::bad_alloc&) {
    return fail("invalid JSON: out of memory");
  }
}

Result<Value> DecodeBuffer(std::string& buf) {
  try {
    // simdjson reads (never writes) a few bytes past the end: room for them
    // spares a copy of the whole input.
    if (buf.capacity() < buf.size() + simdjson::SIMDJSON_PADDING)
      buf.reserve(buf.size() + simdjson::SIMDJSON_PADDING);
    simdjson::padded_string_view padded(buf.data(), buf.size(), buf.capacity());
    return decodeFirst(buf, padded);
  } catch (const std::bad_alloc&) {
    return fail("invalid JSON: out of memory");
  }
}

static_assert(BufferPadding >= simdjson::SIMDJSON_PADDING);

namespace {

bool validExact(std::string_view bytes, simdjson::padded_string_view* inPlace) {
  size_t first = 0;
  while (first < bytes.size() && space(bytes[first])) ++first;
  // Scalars are small: the decoder's own checks (literals, numbers) serve.
  if (first == bytes.size() || (bytes[first] != '{' && bytes[first] != '['))
    return DecodeExact(bytes).has_value();
  try {
    std::optional<simdjson::padded_string> copy;
    simdjson::padded_string_view padded =
        inPlace ? *inPlace : simdjson::padded_string_view(copy.emplace(bytes.data(), bytes.size()));
    od::parser parser;
    od::document doc;
    od::value root;
    if (parser.iterate(padded).get(doc) || doc.get_value().get(root)) return false;
    Checker c;
    // Once the root is walked, anything but white space after it is a token left over.
    // (the document reports its place as out of bounds only at the end).
    const char* at = nullptr;
    return c.value(root, 0) && !c.ec && !c.tooDeep &&
           doc.current_location().get(at) == simdjson::OUT_OF_BOUNDS;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool ValidExact(std::string_view bytes) { return validExact(bytes, nullptr); }

bool ValidExactBuffer(std::string& buf) {
  try {
    // As DecodeBuffer: room for the bytes simdjson reads past the end spares
    // a copy of what may be a very large answer.
    if (buf.capacity() < buf.size() + simdjson::SIMDJSON_PADDING)
      buf.reserve(buf.size() + simdjson::SIMDJSON_PADDING);
    simdjson::padded_string_view padded(buf.data(), buf.size(), buf.capacity());
    return validExact(buf, &padded);
  } catch (const std::exception&) {
    return false;
  }
}

Result<Value> DecodeExact(std::string_view bytes) {
  try {
    bool rest = false;
    auto whole = decodeWhole(bytes, &rest);
    if (!whole) return whole;
    if (rest) return fail("invalid JSON: content after the value");
    return whole;
  } catch (const std::bad_alloc&) {
    return fail("invalid JSON: out of memory");
  } catch (const std::exception& e) {
    return fail(std::string("invalid JSON: ") + e.what());
  }
}

}  // namespace budgora::jsonx
