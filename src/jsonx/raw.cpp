// The texts of an array's elements and an object's members as they were
// written, for values that are passed on byte for byte (a request body an
// agent wrote) rather than re-encoded.
#include <simdjson.h>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {

namespace od = simdjson::ondemand;

namespace {

// Strips the four JSON white space bytes from the end only. The view still points into the
// caller's buffer.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

Err rawError(simdjson::error_code ec) {
  return Err(std::string("invalid JSON: ") + simdjson::error_message(ec));
}

// The text of one value, which the caller has already checked is valid.
simdjson::error_code rawOf(od::value v, std::string& out) {
  od::json_type t;
  if (auto ec = v.type().get(t)) return ec;
  std::string_view raw;
  // An object or array has to be walked to find its closing bracket, which raw_json does; a scalar
  // is a single token and needs no walk.
  if (t == od::json_type::object) {
    od::object o;
    if (auto ec = v.get_object().get(o)) return ec;
    if (auto ec = o.raw_json().get(raw)) return ec;
  } else if (t == od::json_type::array) {
    od::array a;
    if (auto ec = v.get_array().get(a)) return ec;
    if (auto ec = a.raw_json().get(raw)) return ec;
  } else {
    // The token runs up to the next structural byte, so in [1 , 2] the first one reads as "1 " and
    // is cut to "1" below.
    raw = v.raw_json_token();
  }
  out.assign(trimRight(raw));
  return simdjson::SUCCESS;
}

}  // namespace

Result<std::vector<std::string>> RawElements(std::string_view validArray) {
  // On-demand parsing checks only what it visits, and scalars are copied out unread, so the whole
  // text is decoded first.
  if (!DecodeExact(validArray)) return fail("invalid JSON");
  try {
    // simdjson reads some bytes past the end of its input, which a plain view cannot promise. This
    // copy must outlive the parser's document and every raw view.
    simdjson::padded_string padded(validArray.data(), validArray.size());
    od::parser parser;
    od::document doc;
    if (auto ec = parser.iterate(padded).get(doc)) return fail(rawError(ec));
    od::array arr;
    // Valid JSON that is not an array fails here with a type error; an empty array gives an empty
    // vector.
    if (auto ec = doc.get_array().get(arr)) return fail(rawError(ec));
    std::vector<std::string> out;
    for (auto el : arr) {
      od::value v;
      if (auto ec = el.get(v)) return fail(rawError(ec));
      std::string raw;
      if (auto ec = rawOf(v, raw)) return fail(rawError(ec));
      out.push_back(std::move(raw));
    }
    return out;
  } catch (const std::bad_alloc&) {
    return fail("invalid JSON: out of memory");
  }
}

Result<std::vector<std::pair<std::string, std::string>>> RawMembers(std::string_view validObject) {
  if (!DecodeExact(validObject)) return fail("invalid JSON");
  try {
    simdjson::padded_string padded(validObject.data(), validObject.size());
    od::parser parser;
    od::document doc;
    if (auto ec = parser.iterate(padded).get(doc)) return fail(rawError(ec));
    od::object obj;
    if (auto ec = doc.get_object().get(obj)) return fail(rawError(ec));
    std::vector<std::pair<std::string, std::string>> out;
    for (auto field : obj) {
      std::string_view key;
      // The key is read before the value because the on-demand cursor only moves forward.
      if (auto ec = field.unescaped_key().get(key)) return fail(rawError(ec));
      std::string raw;
      if (auto ec = rawOf(field.value(), raw)) return fail(rawError(ec));
      out.emplace_back(std::string(key), std::move(raw));
    }
    return out;
  } catch (const std::bad_alloc&) {
    return fail("invalid JSON: out of memory");
  }
}

}  // namespace budgora::jsonx
