/*
 * Keeps header fields in an ordered list that is scanned from the front, comparing names without
 * regard to ASCII case. Adding keeps duplicates, so one name may own several fields. Setting
 * collapses them into one, and reading a single value returns the earliest.
 */
#include <algorithm>

#include "httpclient/httpclient.h"

namespace budgora::httpclient {

namespace {
bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // Only A-Z is folded, so the outcome does not depend on the locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}
}  // namespace

void Headers::set(std::string_view name, std::string_view value) {
  auto first =
      std::ranges::find_if(fields_, [&](const Header& h) { return sameName(h.name, name); });
  if (first == fields_.end()) {
    add(name, value);
    return;
  }
  first->name = std::string(name);
  first->value = std::string(value);
  // The search starts after the updated field, which would otherwise match and be erased too:
  // setting "a" on A, b, a leaves a, b.
  auto rest = std::remove_if(first + 1, fields_.end(),
                             [&](const Header& h) { return sameName(h.name, name); });
  fields_.erase(rest, fields_.end());
}

void Headers::add(std::string_view name, std::string_view value) {
  fields_.push_back({std::string(name), std::string(value)});
}

void Headers::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Header& h) { return sameName(h.name, name); });
}

std::optional<std::string> Headers::find(std::string_view name) const {
  for (const auto& h : fields_)
    if (sameName(h.name, name)) return h.value;
  return std::nullopt;
}

std::string Headers::get(std::string_view name) const { return find(name).value_or(""); }

std::vector<std::string> Headers::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& h : fields_)
    if (sameName(h.name, name)) out.push_back(h.value);
  return out;
}

}  // namespace budgora::httpclient
