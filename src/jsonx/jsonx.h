// Dynamic JSON values for the service's answers. Numbers keep the exact text they
// had in the input (money such as "24.50" never passes through floating point);
// values the program builds may also hold native integers and doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/err.h"

namespace budgora::jsonx {

class Value;

// A number as it was written ("12.50", "1e400", "-0.0").
struct Number {
  std::string text;
  bool operator==(const Number&) const = default;
};

using Array = std::vector<Value>;

// An object keeps its members in input order (callers may need it); lookups
// take the last member of a key, as a decoder that overwrites would. The writer
// sorts by key.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Replaces the value of an existing key, or appends a member.
  Value& set(std::string key, Value v);
  // Appends without looking for an existing key (the decoder's fast path).
  void append(std::string key, Value v);
  bool erase(std::string_view key);

  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }
  // Defined below Value: they need it complete.
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;
  size_t size() const;
  bool empty() const;
  void reserve(size_t n);
  bool operator==(const Object& o) const;

 private:
  std::vector<Member> members_;
};

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Int, Double, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(Number n) : v_(std::move(n)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  Value(I i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  static Value number(std::string text) { return Value(Number{std::move(text)}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // Typed views: nullptr when the value is of another kind.
  const bool* asBool() const { return std::get_if<bool>(&v_); }
  const Number* asNumber() const { return std::get_if<Number>(&v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  std::string* asString() { return std::get_if<std::string>(&v_); }
  const int64_t* asInt() const { return std::get_if<int64_t>(&v_); }
  const double* asDouble() const { return std::get_if<double>(&v_); }
  const Array* asArray() const { return std::get_if<Array>(&v_); }
  Array* asArray() { return std::get_if<Array>(&v_); }
  const Object* asObject() const { return std::get_if<Object>(&v_); }
  Object* asObject() { return std::get_if<Object>(&v_); }

  bool operator==(const Value& o) const { return v_ == o.v_; }

 private:
  std::variant<std::nullptr_t, bool, Number, std::string, int64_t, double, Array, Object> v_{
      nullptr};
};

inline std::vector<Object::Member>::const_iterator Object::begin() const {
  return members_.begin();
}
inline std::vector<Object::Member>::const_iterator Object::end() const { return members_.end(); }
inline size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline void Object::reserve(size_t n) { members_.reserve(n); }

// One element of an accessor path: a key or an index. Other argument types are
// skipped, as the accessors' contract says.
namespace detail {
const Value& nullValue();
const Value* step(const Value* cur, std::string_view key);
const Value* step(const Value* cur, int64_t index);
template <class P>
const Value* stepAny(const Value* cur, const P& p) {
  if (!cur) return nullptr;
  if constexpr (std::is_convertible_v<const P&, std::string_view>)
    return step(cur, std::string_view(p));
  else if constexpr (std::is_integral_v<P> && !std::is_same_v<P, bool>)
    return step(cur, static_cast<int64_t>(p));
  else
    return cur;
}
template <class... P>
const Value* resolve(const Value& v, const P&... path) {
  const Value* cur = &v;
  ((cur = stepAny(cur, path)), ...);
  return cur;
}
std::string strOf(const Value* v);
double numOf(const Value* v);
const Array& emptyArray();
}  // namespace detail

// The value at the path, or null when the path does not resolve.
template <class... P>
const Value& Get(const Value& v, const P&... path) {
  const Value* r = detail::resolve(v, path...);
  return r ? *r : detail::nullValue();
}
// A text unchanged, a number as its text, a boolean as "true"/"false", else "".
template <class... P>
std::string Str(const Value& v, const P&... path) {
  return detail::strOf(detail::resolve(v, path...));
}
// The list at the path, or an empty list.
template <class... P>
const Array& List(const Value& v, const P&... path) {
  const Value* r = detail::resolve(v, path...);
  const Array* a = r ? r->asArray() : nullptr;
  return a ? *a : detail::emptyArray();
}
// The object at the path, or nullptr.
template <class... P>
const Object* Obj(const Value& v, const P&... path) {
  const Value* r = detail::resolve(v, path...);
  return r ? r->asObject() : nullptr;
}
// True only for the boolean true.
template <class... P>
bool Bool(const Value& v, const P&... path) {
  const Value* r = detail::resolve(v, path...);
  const bool* b = r ? r->asBool() : nullptr;
  return b && *b;
}
// A number or numeric text as a double; 0 otherwise.
template <class... P>
double Num(const Value& v, const P&... path) {
  return detail::numOf(detail::resolve(v, path...));
}
// True when the path does not resolve or holds null.
template <class... P>
bool IsNull(const Value& v, const P&... path) {
  const Value* r = detail::resolve(v, path...);
  return !r || r->isNull();
}

// Decodes the first JSON value of `bytes`; what follows it is not examined.
// Invalid UTF-8 and nesting deeper than MaxDepth are errors.
Result<Value> Decode(std::string_view bytes);
inline constexpr int MaxDepth = 512;
// The identity of a decoding failure caused by nesting deeper than MaxDepth,
// so that callers can name that cause instead of calling the text not JSON.
inline const Sentinel ErrTooDeep{"nested more than 512 levels"};
// Decode without copying the input: `buf` gains a little spare capacity for
// the parser's padding (which may move its bytes), its contents stay the same.
Result<Value> DecodeBuffer(std::string& buf);
// The spare capacity DecodeBuffer and ValidExactBuffer need past the bytes:
// a buffer that already has it is read where it is.
inline constexpr size_t BufferPadding = 64;
// Decodes one JSON value that must fill `bytes` (white space aside).
Result<Value> DecodeExact(std::string_view bytes);
// Whether DecodeExact would take `bytes`, without building the values.
bool ValidExact(std::string_view bytes);
// The same for `buf`, read in place (it may gain spare capacity).
bool ValidExactBuffer(std::string& buf);

// The elements of a JSON array, or the members of a JSON object (keys
// unescaped, in input order), each value as the text it was written as
// (without surrounding white space). An error when the text is not one valid
// JSON value of that kind.
Result<std::vector<std::string>> RawElements(std::string_view validArray);
Result<std::vector<std::pair<std::string, std::string>>> RawMembers(std::string_view validObject);

// `valid` (one JSON value) with two spaces per level and one member or
// element a line; every token is kept exactly as written, and an empty object
// or array stays "{}" / "[]".
std::string Reindent(std::string_view valid);
// The same text handed to `write` a piece (about 1 MiB) at a time, for
// answers too large to hold twice.
void Reindent(std::string_view valid, const std::function<void(std::string_view)>& write);
// Reindent for a document of the program's own: string literals get the
// escapes AppendString gives (the value each one decodes to is the same).
std::string ReindentGuarded(std::string_view valid);

// True when `text` is a number in JSON's grammar ("-0.0", "1e400", "12.50").
bool ValidNumber(std::string_view text);
// A decimal text ("7.25", "+3", "1e400") as a double; nullopt when it is not
// one. Out-of-range values read as strtod reads them (infinity or zero).
std::optional<double> ParseFloat(std::string_view text);

// Appends `s` as a JSON string literal: what JSON requires is escaped, and
// so are DEL, U+0080-U+009F, U+2028/U+2029 and the bidirectional controls
// (U+202A-U+202E, U+2066-U+2069); bytes that are not UTF-8 become U+FFFD.
// Every document's strings.
void AppendString(std::string& out, std::string_view s);
// Whether the valid UTF-8 `s` holds a unit AppendString escapes beyond what
// JSON requires.
bool HasGuarded(std::string_view s);
// Appends a string literal as the valid JSON text it is (quotes and escapes
// included), with those units escaped as well.
void AppendGuardedLiteral(std::string& out, std::string_view literal);

std::string SnakeKey(std::string_view key);
std::string RFC3339(std::string_view text);
// A copy with every object key re-keyed by SnakeKey and "*_at" times rewritten.
Value Snake(const Value& v);
Value Snake(Value&& v);

}  // namespace budgora::jsonx
