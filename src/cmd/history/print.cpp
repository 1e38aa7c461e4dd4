/*
 * Prints a page of change batches as one table row each, in the order the page has them. At a
 * colour terminal the time is put in friendly form and the assistant's batches stand out;
 * otherwise the timestamp stays as the service sent it.
 */
#include "cmd/history/history.h"

namespace budgora::cmd::history {

void printHistory(const kit::screen& s, const jsonx::Value& page, const kit::lookups&) {
  const ui::Term& t = s.out();
  table tb{.headers = {"WHEN", "BY", "WHAT", "COUNT", "BATCH"}, .rows = {}, .right = {}};
  for (const jsonx::Value& b : jsonx::List(page, "items")) {
    const std::string when = jsonx::Str(b, "createdAt");
    const std::string actor = jsonx::Str(b, "actor");
    const std::string summary = jsonx::Str(b, "summary");
    cell what = one(summary, 60);
    // A non-null undoneAt is what marks a batch as already reverted.
    if (!jsonx::IsNull(b, "undoneAt"))
      what = t.Color ? styled(t, &ui::Term::Dim, what + " (undone)") : cell(summary) + " (undone)";
    tb.rows.push_back({t.Color ? cell(friendlyTime(when)) : cell(when),
                       actor == "ai" ? styled(t, &ui::Term::Magenta, actor) : cell(actor),
                       std::move(what), jsonx::Str(b, "count"), jsonx::Str(b, "batchId")});
  }
  tb.print(s.stream(), t);
  s.flush();
  s.moreLine(page, "");
  t.Flush();
}

}  // namespace budgora::cmd::history
