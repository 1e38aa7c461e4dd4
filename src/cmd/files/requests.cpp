/*
 * Sets up the flags that narrow a document listing and, once they are parsed, checks the page
 * limit and builds the request path from the filters.
 */
#include "cmd/files/files.h"

namespace budgora::cmd::files {

void bindList(Command& c, listFlags& f) {
  c.flag(f.search, "search", "words in the name, title, issuer or text").shorthand('s');
  c.flag(f.from, "from", "documents dated from YYYY-MM-DD");
  c.flag(f.to, "to", "documents dated up to YYYY-MM-DD");
  c.flag(f.formats, "formats", "only these formats, e.g. pdf,jpeg");
  kit::bindPage(c, f.page, {.limit = "how many per page, 1-100", .all = "every match"});
}

Result<std::string> listPath(const Command& c, const listFlags& f) {
  // A bad limit ends here, before any path exists.
  TRY(kit::checkLimit(c, f.page));
  return "documents" + query({"q", f.search, "from", f.from, "to", f.to, "formats", f.formats});
}

}  // namespace budgora::cmd::files
