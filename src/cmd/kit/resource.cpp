#include <fmt/format.h>

#include "cmd/kit/kit.h"
#include "core/quote.h"
#include "core/text.h"
#include "httpclient/httpclient.h"

namespace budgora::cmd::kit {

Result<std::string> resource::itemPath(const Command& c, std::string_view id) const {
  if (trimSpace(id).empty() || id == "." || id == "..")
    return fail(usagef(c, "invalid id {}", quote(id)));
  return path + "/" + httpclient::PathEscape(id);
}

std::string resource::confirmText(size_t count) const {
  if (!confirm.empty()) return fmt::format(fmt::runtime(confirm), count);
  return fmt::format("Delete {} {} item(s)?", count, noun);
}

std::string idAndUndo(std::string_view id, const jsonx::Value& answer) {
  const std::string undo = undoHint(answer);
  std::string line = "id " + std::string(id);
  return undo.empty() ? line : line + " · " + undo;
}

}  // namespace budgora::cmd::kit
