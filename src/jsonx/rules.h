// The snake_case rules that Snake applies to a tree, for the writers that
// apply them to text as it streams past: one set of rules, so the two never
// disagree.
#pragma once

#include <cstddef>
#include <string_view>

namespace budgora::jsonx::rules {

// True for a (re-keyed) key whose text values are times to rewrite.
inline bool timeKey(std::string_view key) { return key.size() >= 3 && key.ends_with("_at"); }
// For "YYYY-MM-DD hh:mm:ss[.f+]+00[:00]", the length before the zone; else 0.
// The rewrite keeps that much, puts "T" at index 10 and appends "Z".
size_t utcPrefix(std::string_view t);

}  // namespace budgora::jsonx::rules
