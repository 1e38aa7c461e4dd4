/*
 * Binds the paging and period flags that commands share and checks flag values. A check returns an
 * empty result when the value is fine and a usage error otherwise, and leaves the value unchanged.
 * For optional texts an empty value means the flag was left out and passes; requireDate is the
 * strict form.
 */
#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

void bindPage(Command& c, pageFlags& f, const pageHelp& help) {
  c.flag(f.limit, "limit", std::string(help.limit));
  c.flag(f.cursor, "cursor", "continue from a previous page's next_cursor");
  c.flag(f.all, "all", std::string(help.all));
}

// These flags have no cursor, so a command using them offers --limit and --all but cannot continue
// from a given page.
void bindPage(Command& c, gatherFlags& f, const pageHelp& help) {
  c.flag(f.limit, "limit", std::string(help.limit));
  c.flag(f.all, "all", std::string(help.all));
}

void bindPeriod(Command& c, periodFlags& f) {
  c.flag(f.month, "month", "a month, YYYY-MM (default: this month unless --from/--to/--search)");
  c.flag(f.from, "from", "from this date, YYYY-MM-DD");
  c.flag(f.to, "to", "up to this date, YYYY-MM-DD");
}

Result<> checkPeriod(const Command& c, const periodFlags& f) {
  TRY(checkMonth(c, "month", f.month));
  return checkRange(c, f.from, f.to);
}

Result<> checkLimit(const Command& c, int limit) {
  if (limit < 1 || limit > 200) return fail(usagef(c, "--limit must be 1-200"));
  return {};
}

// Takes its upper bound from the flags record, unlike the overload above with its fixed 200.
// Passing page or page.limit therefore decides which bound applies.
Result<> checkLimit(const Command& c, const pageFlags& page) {
  if (page.limit < 1 || page.limit > page.most)
    return fail(usagef(c, "--limit must be 1-{}", page.most));
  return {};
}

Flag& boundedInt::bind(Command& c, int& value, std::string help) const {
  return c.flag(value, std::string(name), std::move(help));
}

// Both ends are allowed: with least 1 and most 30, 30 passes and 31 is refused.
Result<> boundedInt::check(const Command& c, int value) const {
  if (value < least || value > most)
    return fail(usagef(c, "--{} must be {}-{}", name, least, most));
  return {};
}

Result<> checkMonth(const Command& c, std::string_view flag, std::string_view value) {
  if (value.empty() || isMonth(value)) return {};
  return fail(usagef(c, "--{} must be YYYY-MM", flag));
}

Result<> checkDate(const Command& c, std::string_view flag, std::string_view value) {
  if (value.empty() || isDate(value)) return {};
  return fail(usagef(c, "--{} must be YYYY-MM-DD", flag));
}

// Meant for a flag known to be passed, as body::date does after given(): an empty value fails
// here, while checkDate accepts it.
Result<> requireDate(const Command& c, std::string_view flag, std::string_view value) {
  if (isDate(value)) return {};
  return fail(usagef(c, "--{} must be YYYY-MM-DD", flag));
}

// Either date may be empty. One malformed date is enough to fail, and the message names both
// flags.
Result<> checkRange(const Command& c, std::string_view from, std::string_view to) {
  if ((!from.empty() && !isDate(from)) || (!to.empty() && !isDate(to)))
    return fail(usagef(c, "--from and --to must be YYYY-MM-DD"));
  return {};
}

Result<> checkChoice(const Command& c, std::string_view flag, std::string_view value,
                     const std::vector<std::string>& choices) {
  // Empty means no choice was made, so the list is consulted only for a real value.
  if (value.empty()) return {};
  return oneOfFlag(c, flag, value, choices);
}

}  // namespace budgora::cmd::kit
