#include <fmt/format.h>

#include "cmd/categories/categories.h"

namespace budgora::cmd::categories {

const std::vector<std::string>& colorKeys() {
  static const std::vector<std::string> kKeys = {
      "house", "groc",  "eat", "bill", "trans", "shop", "health", "leis", "travel",
      "edu",   "other", "c11", "c12",  "c13",   "c14",  "c15",    "c16"};
  return kKeys;
}

void bindFields(Command& c, categoryFlags& f, bool edit) {
  if (edit) c.flag(f.name, "name", "new name (max 12 characters)");
  c.flag(f.description, "description",
         "what belongs in it (the assistant reads this to file expenses)");
  c.flag(f.color, "color", "color: " + fmt::format("{}", fmt::join(colorKeys(), ", ")));
  c.flag(f.budget, "budget", "monthly budget, or \"none\"");
  c.flag(f.group, "group",
         "living (default) or business: business spending is shown apart from living costs")
      .choices({"living", "business"});
  c.flag(f.business, "business", "same as --group business (--business=false: living)");
  if (edit) c.flag(f.sort, "sort", "position in the list");
}

namespace {

Result<> checkColor(const Command& c, const std::string& color) {
  for (const std::string& k : colorKeys())
    if (k == color) return {};
  return fail(usagef(c, "--color must be one of {}", fmt::join(colorKeys(), ", ")));
}

}  // namespace

Result<jsonx::Object> categoryBody(const Command& c, const categoryFlags& f, bool edit) {
  kit::body b(c, edit);
  if (edit) b.raw("name", f.name, "name");
  b.nullable("description", f.description, "description");
  if (b.given("color")) b.check(checkColor(c, f.color)).set("colorKey", f.color);
  b.whenGiven("budget", "budget", clears(f.budget) ? jsonx::Value() : jsonx::Value(f.budget));
  if (edit) b.whenGiven("sort", "sort", f.sort);
  if (b.given("group") && b.given("business"))
    b.check(fail(usagef(c, "pass --group or --business, not both")));
  if (b.given("group"))
    b.check(kit::checkChoice(c, "group", f.group, {"living", "business"})).set("group", f.group);
  b.whenGiven("business", "group", f.business ? "business" : "living");
  return edit ? b.takeChange() : b.take();
}

}  // namespace budgora::cmd::categories
