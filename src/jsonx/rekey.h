// The items of list answers written as the one writer writes their snake_case
// copy (Snake, then sorted keys, two-space indent, number texts as they came),
// straight from the answer's text: no value tree is built for a page that is
// only re-keyed.
#pragma once

#include <memory>
#include <string>

#include "core/err.h"

namespace budgora::jsonx {

// A list answer ({"items": [...], "nextCursor": ...}) besides its items.
struct ListPage {
  size_t items = 0;  // elements written
  // Each key's last value as Str reads it ("" when absent, null or a container).
  std::string nextCursor;
  std::string next_cursor;
};

// One per listing: it keeps the spellings of the keys it has met, and its
// parser's buffers, from page to page.
class ListRekeyer {
 public:
  ListRekeyer();
  ~ListRekeyer();
  ListRekeyer(const ListRekeyer&) = delete;
  ListRekeyer& operator=(const ListRekeyer&) = delete;

  // Appends each element of the answer's last "items" array to `out` as it
  // appears nested `level` deep, each after a line break and its indent, and
  // after a "," unless it is the first of the document (`before` elements
  // came earlier). `answer` gains spare capacity for the parser's padding; its
  // contents stay. Fails, with `out` as it was, on anything it does not take
  // as it comes (an answer that is not one object, invalid JSON, nesting
  // deeper than MaxDepth): the caller then reads the answer as a tree, which
  // reads it exactly or says why it cannot.
  Result<ListPage> Append(std::string& answer, std::string& out, int level, size_t before);
  // Only the answer's cursors, its items passed over unread: a fetch of the
  // next page need not wait for this one's writing. For an answer that Append
  // takes, these are the cursors it gives; for another, Append fails.
  Result<ListPage> Cursors(std::string& answer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace budgora::jsonx
