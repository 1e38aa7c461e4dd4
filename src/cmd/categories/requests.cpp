/*
 * Turns the flags of the category commands into fields of a request body, driven by one static
 * table. Each row ties a flag to the member it fills, the body key it is sent under and a rule.
 * Rows with a custom rule hand over to the small functions ahead of the table, which either write
 * to the body or record a failure through check. The group and business rows write the same key,
 * so their functions depend on each other's rules.
 */
#include <fmt/format.h>

#include "cmd/categories/categories.h"

namespace budgora::cmd::categories {

// The table keeps the address of this vector, so it has to be a static that outlives the call, not
// a value returned by copy.
const std::vector<std::string>& colorKeys() {
  static const std::vector<std::string> kKeys = {
      "house", "groc",  "eat", "bill", "trans", "shop", "health", "leis", "travel",
      "edu",   "other", "c11", "c12",  "c13",   "c14",  "c15",    "c16"};
  return kKeys;
}

namespace {

const std::vector<std::string> kGroups = {"living", "business"};

void color(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
           bool) {
  // Without the flag the body is left alone, so an edit that does not mention the color sends no
  // colorKey.
  if (!b.given(flag)) return;
  for (const std::string& k : colorKeys())
    if (k == text) {
      b.set(key, text);
      return;
    }
  // Reached only when no key matched exactly: "House" fails here, as "house" is compared letter
  // for letter.
  b.check(fail(usagef(b.command(), "--color must be one of {}", fmt::join(colorKeys(), ", "))));
}

void budget(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
            bool) {
  // A text that clears accepts is sent as an empty Value, any other as the text itself; it is not
  // parsed as a number here.
  b.whenGiven(flag, key, clears(text) ? jsonx::Value() : jsonx::Value(text));
}

void group(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
           bool) {
  // Looks at whether both flags were given, not at their values, so --group business --business is
  // refused although the two agree.
  if (b.given(flag) && b.given("business"))
    b.check(fail(usagef(b.command(), "pass --group or --business, not both")));
  if (b.given(flag)) b.check(kit::checkChoice(b.command(), flag, text, kGroups)).set(key, text);
}

void business(kit::body& b, std::string_view flag, std::string_view key, const std::string&,
              bool on) {
  // --business=false writes "living" instead of leaving the key out, so it can move a category
  // back.
  b.whenGiven(flag, key, on ? "business" : "living");
}

}  // namespace

const kit::table<categoryFlags>& fieldTable() {
  using kit::on;
  using kit::rule;
  static const kit::table<categoryFlags> kTable = {
      {.flag = "name",
       .member = &categoryFlags::name,
       .help = "new name (max 12 characters)",
       .key = "name",
       .how = rule::raw(),
       .verbs = on::edit},
      {.flag = "description",
       .member = &categoryFlags::description,
       .help = "what belongs in it (the assistant reads this to file expenses)",
       .key = "description",
       .how = rule::nullable()},
      {.flag = "color",
       .member = &categoryFlags::color,
       .help = "color: {choices}",
       .key = "colorKey",
       .how = {.k = rule::kind::custom, .choices = &colorKeys(), .own = color}},
      {.flag = "budget",
       .member = &categoryFlags::budget,
       .help = "monthly budget, or \"none\"",
       .key = "budget",
       .how = rule::custom(budget)},
      {.flag = "sort",
       .member = &categoryFlags::sort,
       .help = "position in the list",
       .key = "sort",
       .how = rule::integer(),
       .verbs = on::edit},
      {.flag = "group",
       .member = &categoryFlags::group,
       .help = "living (default) or business: business spending is shown apart from living costs",
       .key = "group",
       .how = {.k = rule::kind::custom, .choices = &kGroups, .own = group}},
      {.flag = "business",
       .member = &categoryFlags::business,
       .help = "same as --group business (--business=false: living)",
       .key = "group",
       .how = rule::custom(business)},
  };
  return kTable;
}

}  // namespace budgora::cmd::categories
