// Any bytes give a value or an error. A document that fills the input decodes
// the same through Decode and DecodeExact, and agrees with simdjson's DOM
// parser wherever that one accepts it (the DOM parser refuses numbers beyond
// 64 bits, which Decode keeps as text).
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jsonx/jsonx.h"

namespace {

using budgora::jsonx::Value;

// Being noreturn, it lets callers dereference a pointer or optional right after the check that
// calls it. The abort is what the fuzzer records as a crash.
[[noreturn]] void mismatch(const char* what) {
  fprintf(stderr, "mismatch with the DOM parser: %s\n", what);
  abort();
}

// Walks both trees together, led by the DOM element's type, and recurses into members and items.
// The first difference aborts.
void same(const Value& v, simdjson::dom::element e) {
  using T = simdjson::dom::element_type;
  switch (e.type()) {
    case T::OBJECT: {
      const auto* o = v.asObject();
      if (!o) mismatch("object");
      simdjson::dom::object obj = e.get_object().value_unsafe();
      if (o->size() != obj.size()) mismatch("object size");
      size_t i = 0;
      for (auto field : obj) {
        // Members are paired by position, so both sides must keep them in the same order. The size
        // check above keeps the index in range.
        const auto& m = o->members()[i++];
        if (m.first != field.key) mismatch("key");
        same(m.second, field.value);
      }
      return;
    }
    case T::ARRAY: {
      const auto* a = v.asArray();
      if (!a) mismatch("array");
      simdjson::dom::array arr = e.get_array().value_unsafe();
      if (a->size() != arr.size()) mismatch("array size");
      size_t i = 0;
      for (auto x : arr) same((*a)[i++], x);
      return;
    }
    case T::STRING:
      if (!v.asString() || *v.asString() != e.get_string().value_unsafe()) mismatch("string");
      return;
    case T::INT64:
    case T::UINT64:
    case T::DOUBLE: {
      if (!v.asNumber()) mismatch("number kind");
      // Integers are compared as doubles too, with no tolerance: 9007199254740993 has to round to
      // 9007199254740992 on both sides.
      auto d = budgora::jsonx::ParseFloat(v.asNumber()->text);
      double want = e.get_double().value_unsafe();
      if (!d || *d != want) mismatch("number value");
      return;
    }
    case T::BOOL:
      if (!v.asBool() || *v.asBool() != e.get_bool().value_unsafe()) mismatch("bool");
      return;
    case T::NULL_VALUE:
      if (!v.isNull()) mismatch("null");
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto v = budgora::jsonx::Decode(in);
  auto exact = budgora::jsonx::DecodeExact(in);
  // The implication runs one way: what DecodeExact accepts, Decode must accept with an equal
  // value. Input that only Decode accepts is not an error.
  if (exact && !(v && *v == *exact)) abort();
  // DecodeBuffer gets its own copy, which must come back unchanged. It must also agree with Decode
  // on success and on the value.
  std::string buf(in);
  auto viaBuffer = budgora::jsonx::DecodeBuffer(buf);
  if (buf != in || v.has_value() != viaBuffer.has_value() || (v && !(*v == *viaBuffer))) abort();

  simdjson::dom::parser dom;
  simdjson::dom::element root;
  // get returns an error code that is zero on success, so the branch runs when the DOM parser
  // accepts the input.
  if (!dom.parse(in.data(), in.size()).get(root)) {
    if (!exact) mismatch("DOM accepts what DecodeExact refuses");
    same(*exact, root);
  }
  if (v) {
    // These calls run on whatever shape the input had, to show up crashes; their results are not
    // compared.
    auto s = budgora::jsonx::Snake(*v);
    (void)budgora::jsonx::Str(s, "items", 0, "id");
    (void)budgora::jsonx::Num(s, 0);
  }
  return 0;
}
