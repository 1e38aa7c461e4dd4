/*
 * Reads and changes a single stored profile item made of free-text sections, a summary and a
 * monthly income. A change request copies the stored profile, applies the body to the copy, and
 * stores and records it only if something differs, so a body that fails halfway leaves the ledger
 * untouched. Until a first change is stored, reads get a profile built from the collection's
 * defaults. The section list drives the defaults, the answer's order and the check on appended
 * lines alike, so a section added there reaches all three.
 */
#include "sandbox/ledger/profile.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so counting the others
// counts characters: "é" is two bytes but counts as one.
size_t codePoints(std::string_view s) {
  return size_t(std::ranges::count_if(s, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Looks at the value already set in `profile`, so callers write first and check after. The message
// groups thousands by hand: 8000 gives 8 and 000, shown as "8,000".
Result<> fits(const jsonx::Object& profile, const std::string& key) {
  const size_t limit = key == "summary" ? kMaxSummary : kMaxSection;
  if (codePoints(textOf(profile, key)) > limit)
    return fail(
        fmt::format("{} must be at most {},{:03} characters", key, limit / 1000, limit % 1000));
  return {};
}

bool isSection(std::string_view key) {
  return std::ranges::find(profileSections(), key) != profileSections().end();
}

std::string sectionList() {
  std::string out;
  for (const auto& s : profileSections()) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// A text member, or null for "".
Result<std::string> textMember(const jsonx::Value& v, const std::string& key) {
  // Null and "" both come out as an empty text, so either one clears a member.
  if (v.isNull()) return std::string();
  if (const std::string* s = v.asString()) return *s;
  return fail(key + " must be a text or null");
}

// The body's members applied to `p`; how many there were.
Result<int> applyBody(const jsonx::Object& body, jsonx::Object& p, const std::string& today) {
  int applied = 0;
  // Members take effect in the order the loop meets them: a section's own text replaces a line
  // appended to it earlier in the same body, while an append met later adds to the new text. Keys
  // that match no branch are passed over and not counted. An error can leave `p` half changed,
  // which is why patch hands in a copy.
  for (const auto& [key, value] : body) {
    if (isSection(key) || key == "summary") {
      auto text = textMember(value, key);
      if (!text) return fail(text.error());
      p.set(key, *text);
      if (auto ok = fits(p, key); !ok) return fail(ok.error());
      ++applied;
    } else if (key == "monthlyIncome") {
      auto text = textMember(value, key);
      if (!text) return fail(text.error());
      auto minor = text->empty() ? std::optional<int64_t>(0) : money::parseAmount(*text);
      if (!minor) return fail("monthlyIncome must be an amount such as \"2500.00\", or null");
      // Zero is stored as an empty text, so null, "" and "0.00" all mean that no income is set.
      p.set(key, *minor == 0 ? std::string() : money::formatAmount(*minor));
      ++applied;
    } else if (key == "append") {
      const jsonx::Object* lines = value.asObject();
      if (!lines) return fail("append must be an object of section: line");
      for (const auto& [section, line] : *lines) {
        if (!isSection(section))
          return fail(
              fmt::format("append: unknown section \"{}\"; sections: {}", section, sectionList()));
        // Null is refused here, unlike for a whole section, since an append has nothing to clear.
        const std::string* text = line.asString();
        if (!text) return fail("append." + section + " must be a text");
        if (auto ok = appendLine(p, section, *text, today); !ok) return fail(ok.error());
        ++applied;
      }
    }
  }
  return applied;
}

Reply get(Call& c) {
  jsonx::Object doc;
  doc.append("profile", profileJSON(storedProfile(c.st.ledger)));
  return json(200, std::move(doc));
}

Reply patch(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  const jsonx::Object before = storedProfile(l);
  jsonx::Object after = before;
  auto applied = applyBody(*body, after, calendar::dayOf(c.st.nowMs()));
  if (!applied) return invalidReply(applied.error());
  if (*applied == 0) return apiError(400, "VALIDATION", "nothing to change");
  jsonx::Value batch;
  // A body that sets what is already there gets a 200, but no batch is recorded and `updatedAt`
  // keeps its value.
  if (!(after == before)) {
    std::vector<std::string> named;
    for (const auto& [key, value] : *body) named.push_back(key);
    Change ch = putProfile(l, std::move(after), c.st.nowMs());
    std::string what;
    for (const auto& k : named) what += (what.empty() ? "" : ", ") + k;
    batch = l.record(c.st.nowMs(), "Changed the profile (" + what + ")", {std::move(ch)});
  }
  jsonx::Object doc;
  // Read back from the ledger because `after` was moved away and the new `updatedAt` was set
  // inside putProfile.
  doc.append("profile", profileJSON(storedProfile(l)));
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

}  // namespace

const std::vector<std::string>& profileSections() {
  static const std::vector<std::string> kSections = {"goals",     "about",     "money", "plan",
                                                     "decisions", "questions", "log"};
  return kSections;
}

CollectionSpec profileCollection() {
  CollectionSpec s;
  s.name = s.singular = "profile";
  s.nameField = "id";
  for (const auto& section : profileSections()) s.defaults.emplace_back(section, "");
  s.defaults.emplace_back("summary", "");
  s.defaults.emplace_back("monthlyIncome", "");
  s.defaults.emplace_back("updatedAt", "");
  s.listRoute = false;
  return s;
}

jsonx::Object storedProfile(const Ledger& l) {
  // Returns a copy either way, and the profile built from defaults is not stored; the item first
  // enters the ledger through putProfile.
  if (const jsonx::Object* p = findItem(l.items("profile"), kProfileId)) return *p;
  jsonx::Object p;
  p.append("id", std::string(kProfileId));
  for (const auto& [key, value] : profileCollection().defaults) p.append(key, value);
  return p;
}

jsonx::Object profileJSON(const jsonx::Object& stored) {
  jsonx::Object out;
  for (const auto& section : profileSections()) out.append(section, textOf(stored, section));
  for (const char* key : {"summary", "monthlyIncome", "updatedAt"})
    out.append(key, textOf(stored, key));
  return out;
}

Result<> appendLine(jsonx::Object& profile, const std::string& section, std::string_view line,
                    const std::string& today) {
  std::string one(line);
  // One line: breaks inside it become spaces.
  std::ranges::replace(one, '\n', ' ');
  std::ranges::replace(one, '\r', ' ');
  const auto first = one.find_first_not_of(' ');
  // Checked after the breaks have become spaces, so a line of only breaks and spaces is refused
  // too.
  if (first == std::string::npos) return fail("append." + section + ": the line is empty");
  one = one.substr(first, one.find_last_not_of(' ') - first + 1);
  std::string text = textOf(profile, section);
  // Trailing breaks and spaces go first so that the new entry follows directly, with no blank line
  // between. "Save more\n\n" and the line "call the bank" on 2025-03-04 become "Save more\n-
  // 2025-03-04: call the bank".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  text += (text.empty() ? "" : "\n") + fmt::format("- {}: {}", today, one);
  profile.set(section, text);
  // The section already holds the longer text when this fails, so the caller must drop `profile`
  // then.
  return fits(profile, section);
}

Change putProfile(Ledger& l, jsonx::Object after, int64_t nowMs) {
  Items& items = l.items("profile");
  auto it = std::ranges::find_if(
      items, [](const jsonx::Object& p) { return textOf(p, "id") == kProfileId; });
  // Copied before the item is overwritten below; for a first change there is no old item to copy.
  jsonx::Value before = it == items.end() ? jsonx::Value() : jsonx::Value(*it);
  // Stamped before storing, so the ledger's item and the recorded change carry the same
  // `updatedAt`.
  after.set("updatedAt", calendar::formatInstant(l.stamp(nowMs)));
  if (it == items.end())
    items.push_back(after);
  else
    *it = after;
  return Change{"profile", std::string(kProfileId), std::move(before), std::move(after)};
}

void addProfileRoutes(Router& r) {
  r.add("GET", "/api/v1/profile", get);
  r.add("PATCH", "/api/v1/profile", patch);
}

}  // namespace budgora::sandbox
