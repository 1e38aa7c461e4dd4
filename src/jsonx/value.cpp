// Object members, path steps and the forgiving scalar conversions.
#include <algorithm>
#include <charconv>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {

const Value* Object::find(std::string_view key) const {
  // The last member of a key wins, as it would in a decoder that overwrites.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

Value& Object::set(std::string key, Value v) {
  if (Value* cur = find(key)) {
    *cur = std::move(v);
    return *cur;
  }
  members_.emplace_back(std::move(key), std::move(v));
  return members_.back().second;
}

void Object::append(std::string key, Value v) {
  members_.emplace_back(std::move(key), std::move(v));
}

bool Object::erase(std::string_view key) {
  // Every member of the key goes, so that an earlier duplicate does not
  // reappear as the value of the key.
  auto n = std::erase_if(members_, [&](const Member& m) { return m.first == key; });
  return n > 0;
}

namespace {

// The members that count (the last of each key), sorted by key.
std::vector<const Object::Member*> effective(const Object& o) {
  std::vector<const Object::Member*> v;
  v.reserve(o.size());
  for (const auto& m : o.members()) v.push_back(&m);
  std::stable_sort(v.begin(), v.end(),
                   [](const auto* a, const auto* b) { return a->first < b->first; });
  std::vector<const Object::Member*> out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    if (i + 1 == v.size() || v[i + 1]->first != v[i]->first) out.push_back(v[i]);
  return out;
}

}  // namespace

// Objects are equal when they map the same keys to equal values, whatever the
// member order and whatever duplicates were overwritten.
bool Object::operator==(const Object& o) const {
  if (members_ == o.members_) return true;
  auto a = effective(*this);
  auto b = effective(o);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->first != b[i]->first || !(a[i]->second == b[i]->second)) return false;
  return true;
}

namespace detail {

const Value& nullValue() {
  static const Value null;
  return null;
}

const Array& emptyArray() {
  static const Array empty;
  return empty;
}

const Value* step(const Value* cur, std::string_view key) {
  if (!cur) return nullptr;
  const Object* o = cur->asObject();
  if (!o) return nullptr;
  const Value* m = o->find(key);
  return m ? m : &nullValue();
}

const Value* step(const Value* cur, int64_t index) {
  if (!cur) return nullptr;
  const Array* a = cur->asArray();
  if (!a || index < 0 || static_cast<uint64_t>(index) >= a->size()) return nullptr;
  return &(*a)[static_cast<size_t>(index)];
}

std::string strOf(const Value* v) {
  if (!v) return {};
  switch (v->kind()) {
    case Value::Kind::String:
      return *v->asString();
    case Value::Kind::Number:
      return v->asNumber()->text;
    case Value::Kind::Bool:
      return *v->asBool() ? "true" : "false";
    case Value::Kind::Int:
      return std::to_string(*v->asInt());
    case Value::Kind::Double: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, *v->asDouble());
      return std::string(buf, r.ptr);
    }
    default:
      return {};
  }
}

double numOf(const Value* v) {
  if (!v) return 0;
  switch (v->kind()) {
    case Value::Kind::Number:
      return ParseFloat(v->asNumber()->text).value_or(0);
    case Value::Kind::String:
      return ParseFloat(*v->asString()).value_or(0);
    case Value::Kind::Int:
      return static_cast<double>(*v->asInt());
    case Value::Kind::Double:
      return *v->asDouble();
    default:
      return 0;
  }
}

}  // namespace detail
}  // namespace budgora::jsonx
