/*
 * Turns a resource's settings and ids into request paths, questions and result lines, with generic
 * wording where the resource sets none of its own, and shortens ids for display.
 */
#include <fmt/format.h>

#include "cmd/kit/kit.h"
#include "core/quote.h"
#include "core/text.h"
#include "httpclient/httpclient.h"

namespace budgora::cmd::kit {

Result<std::string> resource::itemPath(const Command& c, std::string_view id) const {
  // In a URL path "." and ".." stand for the collection itself and its parent, so they cannot name
  // an item.
  if (trimSpace(id).empty() || id == "." || id == "..")
    return fail(usagef(c, "invalid id {}", quote(id)));
  return path + "/" + httpclient::PathEscape(id);
}

std::string resource::confirmText(size_t count) const {
  if (!confirm.empty()) return fmt::format(fmt::runtime(confirm), count);
  return fmt::format("Delete {} {} item(s)?", count, noun);
}

std::string resource::deletedLine(std::string_view id) const {
  if (deleted.empty()) return "Deleted " + std::string(id);
  return fmt::format(fmt::runtime(deleted), id);
}

cell idCell(const ui::Term& t, std::string_view id) {
  // Cleaned before it is cut, and cut where a character starts, so that
  // neither a control nor half a character survives the cut.
  cell c(id);
  if (!t.Color || c.str().size() <= 8) return c;
  // At most eight bytes stay: if byte 8 continues a character that began at byte 7, end steps back
  // to 7 and seven bytes are kept.
  size_t end = 8;
  while (end > 0 && (static_cast<unsigned char>(c.str()[end]) & 0xC0) == 0x80) --end;
  return styled(t, &ui::Term::Dim, c.str().substr(0, end));
}

std::string idAndUndo(std::string_view id, const jsonx::Value& answer) {
  const std::string undo = undoHint(answer);
  std::string line = "id " + std::string(id);
  return undo.empty() ? line : line + " · " + undo;
}

}  // namespace budgora::cmd::kit
