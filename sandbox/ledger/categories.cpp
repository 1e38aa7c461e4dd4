// Category writes: create, change (rename, budget, colour, order, group,
// archive), delete with its expenses moved to another category, and the
// rules the assistant follows. Each write is one change batch.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// The refusal in applyCategory names the number of keys in its text, so adding or removing one
// means changing that message too.
constexpr std::array<std::string_view, 17> kColorKeys = {
    "house", "groc",  "eat", "bill", "trans", "shop", "health", "leis", "travel",
    "edu",   "other", "c11", "c12",  "c13",   "c14",  "c15",    "c16"};
// Counted in code points, not bytes. The limits are also written out in the error messages, so
// change both together.
constexpr size_t kMaxName = 12;
constexpr size_t kMaxRule = 500;

Reply invalid(std::string_view message) {
  return apiError(400, "VALIDATION", std::string(message));
}
Reply noCategory(const std::string& id) { return apiError(404, "NOT_FOUND", "no category " + id); }

size_t codePoints(std::string_view s) {
  // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. Skipping them counts
  // characters, so "é" is one although it takes two bytes.
  return size_t(std::ranges::count_if(s, [](char ch) { return (ch & 0xC0) != 0x80; }));
}

// Folds A to Z only: "Food" and "FOOD" become equal, while "É" and "é" stay different.
std::string foldASCII(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return out;
}

Items::iterator findCategory(Ledger& l, std::string_view id) {
  Items& all = l.items("categories");
  return std::ranges::find_if(all, [&](const jsonx::Object& c) { return textOf(c, "id") == id; });
}

// `self` is the id of the category being written, so it may keep its own name or change only its
// case. Archived categories are compared as well and still hold their names.
Result<> checkName(const Ledger& l, const std::string& name, std::string_view self) {
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  if (trimmed.empty()) return fail("name must not be blank");
  // The trimmed view serves only the blank test. Length and uniqueness use the name as sent, so
  // spaces around it count toward the 12.
  if (codePoints(name) > kMaxName) return fail("name must be at most 12 characters");
  for (const auto& c : l.items("categories"))
    if (textOf(c, "id") != self && foldASCII(textOf(c, "name")) == foldASCII(name))
      return fail("a category named \"" + textOf(c, "name") + "\" already exists");
  return {};
}

// Applies the writable members of `body` to `c`; the number applied.
Result<int> applyCategory(const Ledger& l, const jsonx::Object& body, bool patch,
                          jsonx::Object& c) {
  // Changes `c` member by member and may stop halfway on an error, so callers pass an object that
  // is not yet in the ledger. The count lets change() refuse a body that had no effect.
  int applied = 0;
  for (const auto& [key, v] : body) {
    const std::string* text = v.asString();
    if (key == "name") {
      if (!text) return fail("name must be a text");
      if (auto ok = checkName(l, *text, textOf(c, "id")); !ok) return fail(ok.error());
      c.set("name", *text);
    } else if (key == "description") {
      if (!text && !v.isNull()) return fail("description must be a text or null");
      c.set("description", v);
    } else if (key == "colorKey") {
      if (!text || std::ranges::find(kColorKeys, *text) == kColorKeys.end())
        return fail("colorKey must be one of the 17 colour keys");
      c.set("colorKey", *text);
    } else if (key == "budget") {
      auto minor = text ? money::parseAmount(*text) : std::nullopt;
      if (!v.isNull() && (!minor || *minor == 0))
        return fail("budget must be an amount above zero, or null");
      // Covers both accepted cases: a valid amount is stored as formatted text, and null, which
      // parsed to nothing, is stored as null.
      c.set("budget", minor ? jsonx::Value(money::formatAmount(*minor)) : jsonx::Value());
    } else if (key == "group") {
      if (!text || (*text != "living" && *text != "business"))
        return fail("group must be \"living\" or \"business\"");
      c.set("group", *text);
    } else if (key == "sort") {
      // Reads the member through intOf on the whole body, which leaves the whole-number test to
      // that helper.
      auto n = intOf(body, "sort");
      if (!n) return fail("sort must be a whole number");
      c.set("sort", *n);
    } else if (key == "archived" && patch) {
      if (!v.asBool()) return fail("archived must be true or false");
      c.set("archived", v);
    } else {
      // Unknown members are passed over without an error and without being counted. "archived" in
      // a create body ends up here too, since `patch` is false.
      continue;
    }
    ++applied;
  }
  return applied;
}

Reply answer(int status, std::string_view member, jsonx::Value item, std::string batch) {
  jsonx::Object doc;
  doc.append(std::string(member), std::move(item));
  doc.append("batchId", std::move(batch));
  return json(status, std::move(doc));
}

Reply create(Call& c) {
  auto body = optionalObjectBody(c.req);
  if (!body) return invalid(body.error().message());
  Ledger& l = c.st.ledger;
  jsonx::Object cat;
  // The id is set before the members are applied, because checkName reads it from the object to
  // know which category to leave out.
  cat.set("id", newUUID());
  if (!body->asObject()->find("name")) return invalid("name is required");
  auto applied = applyCategory(l, *body->asObject(), false, cat);
  if (!applied) return invalid(applied.error().message());
  // The defaults come after the sent members and fill only the gaps. A new category always starts
  // with "archived" false, as the create path ignores that member. "sort" has no default and stays
  // absent unless sent.
  for (const auto& [key, def] :
       std::vector<std::pair<std::string, jsonx::Value>>{{"description", nullptr},
                                                         {"colorKey", "c16"},
                                                         {"budget", nullptr},
                                                         {"group", "living"},
                                                         {"archived", false},
                                                         {"rules", jsonx::Array()}})
    if (!cat.find(key)) cat.set(key, def);
  l.items("categories").push_back(cat);
  std::string batch = l.record(c.st.nowMs(), "Added category " + textOf(cat, "name"),
                               {Change{"category", textOf(cat, "id"), nullptr, cat}});
  return answer(201, "category", std::move(cat), std::move(batch));
}

Reply change(Call& c) {
  auto body = optionalObjectBody(c.req);
  if (!body) return invalid(body.error().message());
  Ledger& l = c.st.ledger;
  auto it = findCategory(l, c.captures.at(0));
  if (it == l.items("categories").end()) return noCategory(c.captures.at(0));
  // The edits go to a copy, so a body refused partway leaves the stored category as it was.
  jsonx::Object cat = *it;
  auto applied = applyCategory(l, *body->asObject(), true, cat);
  if (!applied) return invalid(applied.error().message());
  if (*applied == 0) return invalid("nothing to change");
  // Recorded before the assignment below, while *it still holds the old state that the change
  // needs.
  std::string batch = l.record(c.st.nowMs(), "Changed category " + textOf(cat, "name"),
                               {Change{"category", textOf(cat, "id"), *it, cat}});
  *it = cat;
  return answer(200, "category", std::move(cat), std::move(batch));
}

Reply remove(Call& c) {
  Ledger& l = c.st.ledger;
  const std::string& id = c.captures.at(0);
  auto it = findCategory(l, id);
  if (it == l.items("categories").end()) return noCategory(id);
  std::string target = first(c.query, "moveTo");
  // Without moveTo the expenses go to the ledger's "other" category. Deleting that very category
  // then requires an explicit moveTo, which the next check enforces.
  if (target.empty()) target = l.otherCategoryId();
  if (target == id || target.empty())
    return invalid("its expenses need another category: pass moveTo");
  // Checked before the first expense is touched, so an unknown target changes nothing.
  if (!l.category(target)) return invalid("moveTo: no category " + target);
  std::vector<Change> changes;
  const int64_t now = c.st.nowMs();
  // The ids are collected first because the loop below erases and inserts expenses, which would
  // disturb a walk over the same collection.
  std::vector<std::string> moving;
  for (const auto& e : l.expenses())
    if (e->categoryId == id) moving.push_back(e->id);
  for (const std::string& eid : moving) {
    // The expense is taken out, changed and put back instead of being edited in place, so insert()
    // sees the new category and time. Its earlier JSON must be made before those two fields are
    // set.
    Expense e = l.erase(eid);
    jsonx::Object before = expenseJSON(e);
    e.categoryId = target;
    e.updatedAt = l.stamp(now);
    changes.push_back(Change{"expense", eid, std::move(before), expenseJSON(e)});
    l.insert(std::move(e));
  }
  // The name and the old category are copied before the erase, after which `it` can no longer be
  // used. The moves above touch only expenses, so the iterator is still valid here.
  const std::string name = textOf(*it, "name");
  // Put at the front, so the batch lists the deletion ahead of the moved expenses. The null as the
  // later state marks the category as gone.
  changes.insert(changes.begin(), Change{"category", id, *it, nullptr});
  l.items("categories").erase(it);
  std::string batch =
      l.record(now, fmt::format("Deleted category {} ({} expenses moved)", name, moving.size()),
               std::move(changes));
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

// Returns a copy, and an empty array when "rules" is missing or is not an array, so callers can
// edit the result and set it back.
jsonx::Array rulesOf(const jsonx::Object& cat) {
  const jsonx::Value* v = cat.find("rules");
  const jsonx::Array* a = v ? v->asArray() : nullptr;
  return a ? *a : jsonx::Array();
}

Reply addRule(Call& c) {
  auto body = optionalObjectBody(c.req);
  if (!body) return invalid(body.error().message());
  Ledger& l = c.st.ledger;
  auto it = findCategory(l, c.captures.at(0));
  if (it == l.items("categories").end()) return noCategory(c.captures.at(0));
  const std::string text = textOf(*body->asObject(), "text");
  // Tabs and line breaks count as blank here, unlike in a category name, where only spaces do. The
  // text is stored as sent, with any surrounding blanks.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return invalid("text is required");
  if (codePoints(text) > kMaxRule) return invalid("text must be at most 500 characters");
  jsonx::Object rule;
  rule.append("id", newUUID());
  rule.append("text", text);
  jsonx::Object cat = *it;
  jsonx::Array rules = rulesOf(cat);
  // The rule is copied into the list because the answer below still needs it.
  rules.emplace_back(rule);
  cat.set("rules", std::move(rules));
  // The batch holds the whole category before and after, not just the rule, so it must be recorded
  // before *it is replaced.
  std::string batch = l.record(c.st.nowMs(), "Added a rule to " + textOf(cat, "name"),
                               {Change{"category", textOf(cat, "id"), *it, cat}});
  *it = std::move(cat);
  return answer(201, "rule", std::move(rule), std::move(batch));
}

Reply removeRule(Call& c) {
  Ledger& l = c.st.ledger;
  auto it = findCategory(l, c.captures.at(0));
  if (it == l.items("categories").end()) return noCategory(c.captures.at(0));
  const std::string& ruleId = c.captures.at(1);
  jsonx::Array rules = rulesOf(*it);
  auto gone = std::ranges::find_if(
      rules, [&](const jsonx::Value& r) { return jsonx::Str(r, "id") == ruleId; });
  // An unknown rule ends the call here, before anything is recorded. `gone` points into the local
  // copy, so the erase below does not yet touch the stored category.
  if (gone == rules.end()) return apiError(404, "NOT_FOUND", "no rule " + ruleId);
  rules.erase(gone);
  jsonx::Object cat = *it;
  cat.set("rules", std::move(rules));
  std::string batch = l.record(c.st.nowMs(), "Removed a rule from " + textOf(cat, "name"),
                               {Change{"category", textOf(cat, "id"), *it, cat}});
  *it = std::move(cat);
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

}  // namespace

// The handlers read path parts by position: captures 0 is {id} and captures 1 is {rule}, so the
// order in these patterns matters.
void addCategoryRoutes(Router& r) {
  r.add("POST", "/api/v1/categories", create);
  r.add("PATCH", "/api/v1/categories/{id}", change);
  r.add("DELETE", "/api/v1/categories/{id}", remove);
  r.add("POST", "/api/v1/categories/{id}/rules", addRule);
  r.add("DELETE", "/api/v1/categories/{id}/rules/{rule}", removeRule);
}

}  // namespace budgora::sandbox
