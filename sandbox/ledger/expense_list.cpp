// The expense listing: its query, its cursors and one page of it. The ledger
// keeps expenses in listing order, so a page is a binary search to where it
// starts and one scan forward.
#include <algorithm>
#include <charconv>

#include "sandbox/crypto.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/expenses.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// The first field of every cursor. decodeCursor refuses any other value, so changing it when the
// layout changes turns old cursors into errors and not into wrong positions.
constexpr std::string_view kCursorVersion = "e1";
// Sealing and opening must use the same salt, or no cursor opens again.
constexpr std::string_view kCursorSalt = "expenses-cursor";

// A missing parameter and an empty one both read as "", so "?kind=" filters nothing.
std::string param(const std::multimap<std::string, std::string>& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() ? std::string() : it->second;
}

bool oneOf(const std::string& v, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// Bytes outside A-Z pass through unchanged, so letters beyond ASCII match only in the same case.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive substring test; `needle` is already lower case.
bool containsFolded(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  // Only the searched text is folded here; a capital in `needle` would never match.
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return lower(a) == b; });
  return it != hay.end();
}

// Fills just the three fields that a cursor carries, so that the boundary can be compared with
// stored expenses by the ledger's own ordering function.
Expense keyExpense(const ListKey& k) {
  Expense e;
  e.occurredOn = k.occurredOn;
  e.createdAt = k.createdAt;
  e.id = k.id;
  return e;
}

// The category ids of a group ("living" when a category names none).
std::vector<std::string> groupCategories(const Ledger& l, const std::string& group) {
  // May come out empty when no category is in the group; the listing then matches nothing, as
  // opposed to everything.
  std::vector<std::string> out;
  for (const auto& c : l.items("categories")) {
    std::string g = textOf(c, "group");
    if ((g.empty() ? "living" : g) == group) out.push_back(textOf(c, "id"));
  }
  return out;
}

}  // namespace

std::string encodeCursor(const ListKey& k) {
  // The id goes last because it is the one field that may hold the separator, as in
  // "e1|2025-01-31|1738315800000|a|b", where the id is "a|b".
  return sealCursor(kCursorSalt, std::string(kCursorVersion) + "|" + k.occurredOn + "|" +
                                     std::to_string(k.createdAt) + "|" + k.id);
}

std::optional<ListKey> decodeCursor(std::string_view cursor) {
  const auto opened = openCursor(kCursorSalt, cursor);
  if (!opened) return std::nullopt;
  const std::string_view payload = *opened;
  // "e1|YYYY-MM-DD|createdAt|id" (the id may hold "|").
  size_t a = payload.find('|');
  // Once a separator is missing, npos is handed on to the next search, so the single test of `c`
  // below covers all three.
  size_t b = a == std::string_view::npos ? a : payload.find('|', a + 1);
  size_t c = b == std::string_view::npos ? b : payload.find('|', b + 1);
  if (c == std::string_view::npos || payload.substr(0, a) != kCursorVersion) return std::nullopt;
  ListKey k;
  k.occurredOn = payload.substr(a + 1, b - a - 1);
  std::string_view stamp = payload.substr(b + 1, c - b - 1);
  auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), k.createdAt);
  // The stamp must be a number to its last character and the day a real date, since listPage
  // compares with both.
  if (ec != std::errc() || end != stamp.data() + stamp.size() || !calendar::isDate(k.occurredOn))
    return std::nullopt;
  k.id = payload.substr(c + 1);
  return k;
}

Result<ListQuery> parseListQuery(const std::multimap<std::string, std::string>& query) {
  ListQuery q;
  // An empty limit keeps the default of 50.
  if (std::string limit = param(query, "limit"); !limit.empty()) {
    size_t n = 0;
    auto [end, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), n);
    // The end test refuses "50x", which would otherwise parse as 50; "-1" fails because the target
    // is unsigned.
    if (ec != std::errc() || end != limit.data() + limit.size() || n < 1 || n > kMaxLimit)
      return fail("limit must be 1-200");
    q.limit = n;
  }
  std::string month = param(query, "month");
  if (!month.empty() && !calendar::isMonth(month)) return fail("month must be YYYY-MM");
  q.from = param(query, "from");
  q.to = param(query, "to");
  if (!q.from.empty() && !calendar::isDate(q.from)) return fail("from must be a date, YYYY-MM-DD");
  if (!q.to.empty() && !calendar::isDate(q.to)) return fail("to must be a date, YYYY-MM-DD");
  if (!month.empty()) {
    // Day texts order as the days do, so the month is just two more bounds.
    q.from = std::max(q.from, month + "-01");
    // Day 31 works for every month because the bound is only compared as text: "2025-02-28" sorts
    // before "2025-02-31". An empty `to` needs its own case, since "" is the smallest text and min
    // would keep it; for `from`, max already picks the month.
    q.to = q.to.empty() ? month + "-31" : std::min(q.to, month + "-31");
  }
  if (std::string owner = param(query, "owner"); !owner.empty()) {
    if (!oneOf(owner, {"mine", "other", "all"}))
      return fail("owner must be \"mine\", \"other\" or \"all\"");
    q.owner = owner;
  }
  q.kind = param(query, "kind");
  if (!q.kind.empty() && !oneOf(q.kind, {"expense", "refund"}))
    return fail("kind must be \"expense\" or \"refund\"");
  q.group = param(query, "group");
  if (!q.group.empty() && !oneOf(q.group, {"living", "business"}))
    return fail("group must be \"living\" or \"business\"");
  for (auto [key, out] :
       {std::pair<const char*, std::optional<int64_t>*>{"minAmount", &q.minAmount},
        {"maxAmount", &q.maxAmount}}) {
    std::string v = param(query, key);
    if (v.empty()) continue;
    *out = money::parseAmount(v);
    if (!*out)
      return fail(std::string(key) +
                  " must be an amount with at most 2 decimals, such as \"12.50\"");
  }
  q.categoryId = param(query, "categoryId");
  q.accountId = param(query, "accountId");
  q.importId = param(query, "importId");
  q.q = param(query, "q");
  // Folded once here because containsFolded expects a needle in lower case.
  std::transform(q.q.begin(), q.q.end(), q.q.begin(), lower);
  if (std::string cursor = param(query, "cursor"); !cursor.empty()) {
    q.after = decodeCursor(cursor);
    // A cursor that does not open is an error; ignoring it would silently start again from the
    // first page.
    if (!q.after) return fail("cursor is not one this listing gave out");
  }
  return q;
}

Page listPage(const Ledger& l, const ListQuery& q) {
  Page page;
  const auto& all = l.expenses();
  // Reached when month and day bounds do not meet: month 2025-02 with from 2025-03-10 gives a
  // range from 2025-03-10 to 2025-02-31, which holds no day.
  if (!q.from.empty() && !q.to.empty() && q.from > q.to) return page;

  // Where the page starts: after the cursor's item, and not before the last day asked for.
  auto start = all.begin();
  // The newest day comes first, so the expenses later than `to` form a run at the front, and the
  // search finds the first one after that run.
  if (!q.to.empty())
    start = std::partition_point(all.begin(), all.end(), [&](const std::unique_ptr<Expense>& e) {
      return e->occurredOn > q.to;
    });
  if (q.after) {
    const Expense key = keyExpense(*q.after);
    // Skips everything up to and including the boundary. It compares positions and does not look
    // for the item, so paging goes on correctly even if that expense has been deleted. The later
    // of the two starts wins, which keeps both conditions.
    start = std::max(
        start, std::partition_point(all.begin(), all.end(), [&](const std::unique_ptr<Expense>& e) {
          return !newerFirst(key, *e);
        }));
  }
  std::vector<std::string> inGroup;
  if (!q.group.empty()) inGroup = groupCategories(l, q.group);

  auto matches = [&](const Expense& e) {
    if (q.owner != "all" && e.owner != q.owner) return false;
    if (!q.kind.empty() && e.kind != q.kind) return false;
    if (!q.categoryId.empty() && e.categoryId != q.categoryId) return false;
    if (!q.accountId.empty() && e.accountId.value_or("") != q.accountId) return false;
    if (!q.importId.empty() && e.importId != q.importId) return false;
    // Both limits are inclusive and compare with the amount in the main currency, not with the one
    // typed.
    if (q.minAmount && e.amount < *q.minAmount) return false;
    if (q.maxAmount && e.amount > *q.maxAmount) return false;
    if (!q.group.empty() &&
        std::find(inGroup.begin(), inGroup.end(), e.categoryId) == inGroup.end())
      return false;
    // A hit in either the description or the note is enough.
    if (!q.q.empty() && !containsFolded(e.description, q.q) &&
        !(e.note && containsFolded(*e.note, q.q)))
      return false;
    return true;
  };

  page.items.reserve(q.limit);
  for (auto it = start; it != all.end(); ++it) {
    const Expense& e = **it;
    // Days only get older from here on, so nothing further can match and the scan can stop.
    if (!q.from.empty() && e.occurredOn < q.from) break;
    if (!matches(e)) continue;
    // Tested before adding, so a cursor is given only when a further match was really seen. With
    // limit 2 and exactly two matches, the scan runs out and nextCursor stays "".
    if (page.items.size() == q.limit) {
      // One more match exists: the page ends at its last item.
      const Expense& last = *page.items.back();
      page.nextCursor = encodeCursor(ListKey{last.occurredOn, last.createdAt, last.id});
      break;
    }
    page.items.push_back(&e);
  }
  return page;
}

}  // namespace budgora::sandbox
