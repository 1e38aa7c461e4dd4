/*
 * Loads several paths side by side with the lookups the printer needs, merges the answers into one
 * document and shows it; JSON output has no use for names, so it starts no lookups.
 */
#include "cmd/kit/group.h"

namespace budgora::cmd::kit {

Result<> showMany(const Context& ctx, const app& a, std::string_view label,
                  const std::vector<std::string>& paths, need needs, const mergeFn& merge,
                  const view& print) {
  lookups l;
  std::vector<std::function<void()>> work;
  if (!a.json) work = lookupWork(ctx, a, needs, l);
  const std::vector<jsonx::Value> answers = TRY(loadAll(ctx, a, label, paths, work));
  const jsonx::Value doc = merge(answers);
  return a.show(doc, [&] { print(screen(a), doc, l); });
}

}  // namespace budgora::cmd::kit
