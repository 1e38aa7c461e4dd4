#include "cmd/files/files.h"

namespace budgora::cmd::files {

void bindList(Command& c, listFlags& f) {
  c.flag(f.search, "search", "words in the name, title, issuer or text").shorthand('s');
  c.flag(f.from, "from", "documents dated from YYYY-MM-DD");
  c.flag(f.to, "to", "documents dated up to YYYY-MM-DD");
  c.flag(f.formats, "formats", "only these formats, e.g. pdf,jpeg");
  c.flag(f.limit, "limit", "how many per page, 1-100");
  c.flag(f.cursor, "cursor", "continue from a previous page's next_cursor");
  c.flag(f.all, "all", "every match");
}

Result<std::string> listPath(const Command& c, const listFlags& f) {
  if (f.limit < 1 || f.limit > 100) return fail(usagef(c, "--limit must be 1-100"));
  return "documents" + query({"q", f.search, "from", f.from, "to", f.to, "formats", f.formats});
}

}  // namespace budgora::cmd::files
