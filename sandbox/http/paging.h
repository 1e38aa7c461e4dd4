// One page of a listing kept in memory: `limit` (1 to a maximum) and an
// opaque cursor that names the last item of the page before, sealed with a
// salt of the listing so that another listing's cursor is refused.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/http/router.h"
#include "sandbox/ids.h"

namespace budgora::sandbox {

// `limit` of the query as a page size: `fallback` when absent, 0 when it is
// not a whole number from 1 to `most`.
size_t pageLimit(const httplib::Params& query, size_t fallback, size_t most);

// {"items": [...], "nextCursor": "..." ("" on the last page)} for `all`, in
// listing order; each item has an `id` and `toJSON` gives its form.
template <class T, class ToJSON>
Reply pageReply(const httplib::Params& query, std::string_view salt, size_t most,
                const std::vector<const T*>& all, ToJSON toJSON) {
  const size_t limit = pageLimit(query, 50, most);
  if (limit == 0) return apiError(400, "VALIDATION", "limit must be 1-" + std::to_string(most));
  auto from = all.begin();
  if (std::string cursor = first(query, "cursor"); !cursor.empty()) {
    auto after = openCursor(salt, cursor);
    if (after) from = std::ranges::find_if(all, [&](const T* i) { return i->id == *after; });
    if (!after || from == all.end())
      return apiError(400, "VALIDATION", "cursor is not one this listing gave out");
    ++from;
  }
  jsonx::Array items;
  auto it = from;
  for (; it != all.end() && items.size() < limit; ++it) items.emplace_back(toJSON(**it));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("nextCursor", it == all.end() ? std::string() : sealCursor(salt, (*(it - 1))->id));
  return json(200, std::move(doc));
}

}  // namespace budgora::sandbox
