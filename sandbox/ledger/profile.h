// The profile ("About you"): named sections of free text, a short summary and
// a rough monthly income, kept as the one item "me" of the "profile"
// collection so that every change is a change batch that undo puts back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/collections.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

inline constexpr std::string_view kProfileId = "me";
inline constexpr size_t kMaxSection = 8000;  // characters (code points)
inline constexpr size_t kMaxSummary = 1500;

// "goals", "about", "money", "plan", "decisions", "questions", "log".
const std::vector<std::string>& profileSections();
CollectionSpec profileCollection();

// The stored profile, or an empty one.
jsonx::Object storedProfile(const Ledger& l);
// The API form: the sections in order, `summary`, `monthlyIncome`, `updatedAt`.
jsonx::Object profileJSON(const jsonx::Object& stored);
// Adds "- YYYY-MM-DD: line" as the section's last line; fails when the
// section would grow past its limit.
Result<> appendLine(jsonx::Object& profile, const std::string& section, std::string_view line,
                    const std::string& today);
// Stores `after` (stamping its `updatedAt`) and answers the change to record.
Change putProfile(Ledger& l, jsonx::Object after, int64_t nowMs);

}  // namespace budgora::sandbox
