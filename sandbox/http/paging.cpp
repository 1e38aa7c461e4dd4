/*
 * Turns the query's `limit` into a page size, or 0 to refuse it.
 */
#include "sandbox/http/paging.h"

namespace budgora::sandbox {

size_t pageLimit(const httplib::Params& query, size_t fallback, size_t most) {
  const std::string l = first(query, "limit");
  if (l.empty()) return fallback;
  // At most four digits reach stoul, so it can neither throw nor overflow.
  if (l.size() > 4 || !std::ranges::all_of(l, [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const size_t n = std::stoul(l);
  return n >= 1 && n <= most ? n : 0;
}

}  // namespace budgora::sandbox
