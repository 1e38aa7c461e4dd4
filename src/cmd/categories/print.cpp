/*
 * Prints categories in one of two layouts, chosen by whether the screen has colour, after dropping
 * archived ones unless they are asked for. The colour layout writes a few lines for each category
 * with shortened ids. The plain one writes a table and then a line for each rule, with full ids.
 */
#include <fmt/format.h>

#include "cmd/categories/categories.h"

namespace budgora::cmd::categories {
namespace {

// A text shorter than eight characters comes back whole, and an empty one stays empty.
std::string shortId(const std::string& id) { return id.substr(0, 8); }

void colorLayout(const kit::screen& s, const jsonx::Value& c, std::string_view currency) {
  const ui::Term& t = s.out();
  std::string name = t.Bold(cell(jsonx::Str(c, "name")).str());
  // Only the business group is marked; a living category gets no word here, while the table spells
  // it out.
  if (jsonx::Str(c, "group") == "business") name += t.Magenta(" business");
  if (jsonx::Bool(c, "archived")) name += t.Dim(" (archived)");
  const std::string budget = jsonx::Str(c, "budget");
  const std::string budgetCell =
      budget.empty() ? t.Dim("no budget") : money(budget, currency) + t.Dim("/month");
  s.stream() << dot(t, jsonx::Str(c, "colorKey")) << ui::Pad(name, 23) << "  "
             << ui::Pad(budgetCell, 16) << "  " << t.Dim(cell(shortId(jsonx::Str(c, "id"))).str())
             << '\n';
  if (const std::string d = jsonx::Str(c, "description"); !d.empty())
    s.stream() << "  " << t.Dim(one(d, 90)) << '\n';
  for (const jsonx::Value& r : jsonx::List(c, "rules"))
    s.stream() << "  " << t.Accent("→ ") << one(jsonx::Str(r, "text"), 80)
               << t.Dim("  " + cell(shortId(jsonx::Str(r, "id"))).str()) << '\n';
}

}  // namespace

void printCategories(const kit::screen& s, const jsonx::Array& items, bool showArchived,
                     std::string_view currency) {
  // Pointers into `items`, which keep its order and avoid copying; they hold as long as the
  // caller's array does.
  std::vector<const jsonx::Value*> shown;
  for (const jsonx::Value& c : items)
    if (showArchived || !jsonx::Bool(c, "archived")) shown.push_back(&c);
  if (s.out().Color) {
    for (const jsonx::Value* c : shown) colorLayout(s, *c, currency);
    s.flush();
    return;
  }
  // The rows below have to keep seven cells in the order of these headers.
  table tb{.headers = {"NAME", "BUDGET", "GROUP", "COLOR", "ARCHIVED", "RULES", "ID"},
           .rows = {},
           .right = {1}};
  for (const jsonx::Value* c : shown) {
    const std::string budget = jsonx::Str(*c, "budget");
    // An empty group is shown as "living", the default group.
    const std::string group = jsonx::Str(*c, "group");
    tb.rows.push_back({jsonx::Str(*c, "name"), budget.empty() ? "—" : money(budget, currency),
                       group.empty() ? "living" : group, jsonx::Str(*c, "colorKey"),
                       jsonx::Bool(*c, "archived") ? "true" : "false",
                       std::to_string(jsonx::List(*c, "rules").size()), jsonx::Str(*c, "id")});
  }
  tb.print(s.stream(), s.out());
  // The table holds only the number of rules, so their texts follow it, each with its category's
  // name.
  for (const jsonx::Value* c : shown)
    for (const jsonx::Value& r : jsonx::List(*c, "rules"))
      s.stream() << cell(fmt::format("rule {} ({}): {}", jsonx::Str(r, "id"),
                                     jsonx::Str(*c, "name"), jsonx::Str(r, "text")))
                 << '\n';
  s.flush();
}

}  // namespace budgora::cmd::categories
