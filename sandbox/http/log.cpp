// The accessors of a logged request, for tests that assert what the client sent.
#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "sandbox/sandbox.h"

namespace budgora::sandbox {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string first(const std::string& encoded, std::string_view key) {
  httplib::Params params;
  httplib::detail::parse_query_text(encoded, params);
  // Equal keys keep their order in a multimap: the lower bound is the first sent.
  auto it = params.lower_bound(std::string(key));
  return it == params.end() || it->first != key ? "" : it->second;
}

}  // namespace

std::string LoggedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (sameName(k, name)) return v;
  return "";
}

std::string LoggedRequest::queryParam(std::string_view key) const { return first(rawQuery, key); }

std::string LoggedRequest::formParam(std::string_view key) const { return first(body, key); }

}  // namespace budgora::sandbox
