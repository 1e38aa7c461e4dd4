// The JSON colouriser: validate with simdjson, re-indent the original tokens
// (so number texts such as "1e400" survive untouched), then colour them.
#include <simdjson.h>

#include <string>
#include <string_view>

#include "jsonx/jsonx.h"
#include "ui/ui.h"

namespace budgora::ui {
namespace {

namespace od = simdjson::ondemand;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number grammar of JSON; simdjson hands raw tokens over unchecked.
bool validNumber(std::string_view s) {
  // The raw token can include the whitespace after the number, which would fail the length test at
  // the end.
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  // A leading zero must stand alone: for "01" the scan stops before the 1, and the final test
  // rejects it.
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// Deeper documents are shown as they came: the walk recurses, and the indented
// form of a deep document grows with the square of its depth.
constexpr int kMaxDepth = 512;

simdjson::error_code walk(od::value v, int depth);

simdjson::error_code walkObject(od::object o, int depth) {
  for (auto f : o) {
    od::field field;
    if (auto e = std::move(f).get(field)) return e;
    std::string_view key;
    // The key itself is not used; decoding it makes simdjson check its escapes, which it would
    // otherwise skip.
    if (auto e = field.unescaped_key().get(key)) return e;
    if (auto e = walk(field.value(), depth + 1)) return e;
  }
  return simdjson::SUCCESS;
}

simdjson::error_code walk(od::value v, int depth) {
  // The outermost value is walked at depth 1, so 512 nested arrays pass when the innermost is
  // empty, and one more level fails.
  if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
  od::json_type t;
  if (auto e = v.type().get(t)) return e;
  switch (t) {
    case od::json_type::object: {
      od::object o;
      if (auto e = v.get_object().get(o)) return e;
      return walkObject(o, depth);
    }
    case od::json_type::array: {
      od::array a;
      if (auto e = v.get_array().get(a)) return e;
      for (auto el : a) {
        od::value x;
        if (auto e = std::move(el).get(x)) return e;
        if (auto e = walk(x, depth + 1)) return e;
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view s;
      // Decoded only for the error code, which reports bad escapes.
      return v.get_string().get(s);
    }
    case od::json_type::number:
      return validNumber(v.raw_json_token()) ? simdjson::SUCCESS : simdjson::NUMBER_ERROR;
    case od::json_type::boolean: {
      bool b;
      return v.get_bool().get(b);
    }
    case od::json_type::null: {
      // The type is judged from the token's first character, so a token that starts with n still
      // has to prove that it is null.
      bool isNull = false;
      if (auto e = v.is_null().get(isNull)) return e;
      return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    }
  }
  return simdjson::INCORRECT_TYPE;
}

// Whether `text` is exactly one JSON value. Wrapping it in an array lets the
// same walk catch trailing content after a top-level scalar.
bool validJSON(std::string_view text) {
  try {
    std::string wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped += '[';
    wrapped += text;
    wrapped += ']';
    // simdjson may read past the end of its input, so it needs this padded copy.
    const simdjson::padded_string padded(wrapped);
    od::parser parser;
    od::document doc;
    if (parser.iterate(padded).get(doc)) return false;
    od::array arr;
    if (doc.get_array().get(arr)) return false;
    int count = 0;
    for (auto el : arr) {
      od::value x;
      // The on-demand parser reports many errors only when a value is read, so a successful
      // iterate() proves little and each element must be walked to its end.
      if (std::move(el).get(x) || walk(x, 1)) return false;
      ++count;
    }
    const char* rest = nullptr;
    // The count refuses empty text, which becomes "[]", and "1,2", which becomes a valid array of
    // two. The location test refuses text that closes the wrapper early, such as "1] [2".
    return count == 1 && doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
  } catch (...) {
    return false;
  }
}

bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// End of the string token that starts at s[i] (one past its closing quote).
std::size_t stringEnd(std::string_view s, std::size_t i) {
  for (++i; i < s.size(); ++i) {
    // Skips the escaped character, so an escaped quote does not end the token and a doubled
    // backslash does not hide the real closing quote.
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return s.size();
}

bool isNumberChar(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A single pass that picks the colour from a token's first character and does no checking of its
// own. It expects the output of indent(), where strings, numbers and literals are whole tokens.
std::string colour(const Term& t, std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    std::size_t end = i + 1;
    if (c == '"') {
      end = stringEnd(s, i);
      std::size_t after = end;
      while (after < s.size() && s[after] == ' ') ++after;
      const std::string_view tok = s.substr(i, end - i);
      // A string followed by a colon is a member name and gets the accent; in "a": "b" the first
      // is a name and the second a green value.
      out += after < s.size() && s[after] == ':' ? t.Accent(tok) : t.Green(tok);
    } else if (c == '-' || isDigit(c)) {
      while (end < s.size() && isNumberChar(s[end])) ++end;
      out += t.Yellow(s.substr(i, end - i));
    } else if (c == 't' || c == 'f' || c == 'n') {
      while (end < s.size() && s[end] >= 'a' && s[end] <= 'z') ++end;
      out += t.Magenta(s.substr(i, end - i));
    } else if (c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}') {
      out += t.Dim(s.substr(i, 1));
    } else {
      // Spaces and line breaks pass through uncoloured.
      out += c;
    }
    i = end;
  }
  return out;
}

}  // namespace

std::string Term::JSON(std::string_view raw) const {
  std::string_view trimmed = raw;
  while (!trimmed.empty() && isJSONSpace(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && isJSONSpace(trimmed.back())) trimmed.remove_suffix(1);
  if (!validJSON(trimmed)) return Clean(raw);
  // Strings may legally hold DEL and C1 controls; they must not reach a terminal.
  const std::string text = Clean(jsonx::Reindent(trimmed));
  return Color ? colour(*this, text) : text;
}

}  // namespace budgora::ui
