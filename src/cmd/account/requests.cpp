/*
 * Turns the flags of `account set` into the body of one PATCH request. Most settings go through a
 * table that binds each flag to a struct member and a body key. The renewal flags have no key
 * there: they are gathered into one patch object, which is added after the table's fields.
 * Presence on the command line decides what is sent, so a setting whose flag is absent stays out
 * of the body.
 */
#include <fmt/format.h>

#include <algorithm>

#include "cmd/account/account.h"

namespace budgora::cmd::account {
namespace {

// The refusal in `periodsOf` spells out the same four names, so a new period has to be added in
// both places.
const std::vector<std::string> kPeriods = {"weekly", "monthly", "quarterly", "yearly"};

// Trims and lower-cases ASCII letters only; other bytes pass unchanged, whatever the locale of the
// process.
std::string lowered(std::string_view s) {
  std::string out(trimSpace(s));
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return out;
}

// Splits on commas and keeps the typed order, repeats included. For "Yearly, monthly" the lowered
// text has 15 characters: the comma at 6 ends "yearly", the search goes on from 7, finds no comma
// and takes the rest up to 15, which trims to "monthly".
Result<jsonx::Value> periodsOf(const Command& c, std::string_view text) {
  jsonx::Array out;
  const std::string all = lowered(text);
  // Blank or "none" gives an empty array, which is still sent. That differs from leaving the flag
  // out, where the periods are not in the body at all.
  if (all.empty() || all == "none") return jsonx::Value(std::move(out));
  size_t from = 0;
  // `from` may equal the size after a trailing comma. That round sees an empty name, skips it, and
  // moves `from` past the end, which stops the loop.
  while (from <= all.size()) {
    const size_t comma = std::min(all.find(',', from), all.size());
    const std::string name(trimSpace(std::string_view(all).substr(from, comma - from)));
    from = comma + 1;
    // Doubled or trailing commas are tolerated: "yearly,,monthly" gives two periods.
    if (name.empty()) continue;
    if (std::ranges::find(kPeriods, name) == kPeriods.end())
      return fail(usagef(c,
                         "--renewal-periods: {} is not one of weekly, monthly, quarterly, yearly",
                         quote(name)));
    out.emplace_back(name);
  }
  return jsonx::Value(std::move(out));
}

}  // namespace

// Built once and shared by the binding of the flags and the making of the body, so the two cannot
// drift apart.
const kit::table<settingsFlags>& settingsTable() {
  using kit::rule;
  using f = settingsFlags;
  static const std::vector<std::string> kOnOff = {"on", "off"};
  // The renewal flags have no body key of their own: they make one object.
  static const kit::table<settingsFlags> kTable = {
      {.flag = "name",
       .member = &f::name,
       .help = "your name",
       .key = "name",
       .how = rule::nullable()},
      {.flag = "currency",
       .member = &f::currency,
       .help = "main currency (ISO code, e.g. USD, EUR, BRL)",
       .key = "mainCurrency",
       .how = rule::upper()},
      {.flag = "locale",
       .member = &f::locale,
       .help = "locale, e.g. en-US, pt-BR",
       .key = "locale",
       .how = rule::raw()},
      {.flag = "timezone",
       .member = &f::timezone,
       .help = "IANA timezone, e.g. America/New_York",
       .key = "timezone",
       .how = rule::raw()},
      {.flag = "ai-notes",
       .member = &f::aiNotes,
       .help = "what the assistant should remember (replaces the notes)",
       .key = "aiNotes",
       .how = rule::nullable()},
      {.flag = "renewal-alerts",
       .member = &f::renewalAlerts,
       .help = "renewal alerts on Home: on or off",
       .how = rule::oneOf(kOnOff)},
      {.flag = "renewal-periods",
       .member = &f::renewalPeriods,
       .help = "periods always warned about: weekly,monthly,quarterly,yearly (comma-separated) "
               "or none"},
      {.flag = "renewal-min",
       .member = &f::renewalMin,
       .help = "warn about any renewal of at least this amount (main currency), or none"},
      {.flag = "renewal-days",
       .member = &f::renewalDays,
       .help = "how many days ahead to warn (1-60)"},
      {.flag = "renewal-defaults",
       .member = &f::renewalDefaults,
       .help = "put the renewal alerts back to the defaults"},
      {.flag = "yes",
       .member = &f::yes,
       .help = "do not ask for confirmation (currency change)",
       .shorthand = 'y'},
  };
  return kTable;
}

// Asks `changed` and not the value, since an empty text or a 0 could also be a default. The first
// bad flag ends the patch, in the order of the checks below.
Result<jsonx::Object> renewalAlertsPatch(const Command& c, const settingsFlags& f) {
  jsonx::Object patch;
  if (c.changed("renewal-alerts")) {
    const std::string v = lowered(f.renewalAlerts);
    if (v == "on" || v == "yes" || v == "true")
      patch.set("enabled", true);
    else if (v == "off" || v == "no" || v == "false")
      patch.set("enabled", false);
    else
      return fail(usagef(c, "--renewal-alerts must be on or off"));
  }
  if (c.changed("renewal-periods")) patch.set("periods", TRY(periodsOf(c, f.renewalPeriods)));
  if (c.changed("renewal-min")) {
    const std::string min(trimSpace(f.renewalMin));
    // A clearing word becomes an explicit null, which removes the minimum. Other text goes out
    // trimmed, as a string, with no check here that it is a number.
    patch.set("minAmount", clears(min) ? jsonx::Value() : jsonx::Value(min));
  }
  if (c.changed("renewal-days")) {
    // Both ends are allowed: 1 and 60 pass, 0 and 61 fail. The default 0 of the struct never gets
    // here, because the flag must be on the command line.
    if (f.renewalDays < 1 || f.renewalDays > 60)
      return fail(usagef(c, "--renewal-days must be from 1 to 60"));
    patch.set("days", f.renewalDays);
  }
  return patch;
}

Result<jsonx::Object> settingsBody(const Context& ctx, const app& a, const Command& c,
                                   const settingsFlags& f) {
  return kit::bodyOf(ctx, a, c, f, settingsTable(), true, [&](kit::body& b) {
    // Made even when `--renewal-defaults` is given, so that a bad renewal flag is reported and a
    // combination of the two can be noticed.
    auto patch = renewalAlertsPatch(c, f);
    if (!patch) {
      b.check(fail(patch.error()));
    } else if (f.renewalDefaults) {
      // Defaults and single values contradict each other, so one other renewal flag is enough to
      // refuse. Alone, the flag sends null for the whole object.
      if (!patch->empty())
        b.check(fail(
            usagef(c, "--renewal-defaults cannot be combined with the other --renewal-* flags")));
      else
        b.set("renewalAlerts", nullptr);
    } else if (!patch->empty()) {
      // Holds only the members that were given: `--renewal-days 10` alone sends an object with
      // just `days` set to 10.
      b.set("renewalAlerts", std::move(*patch));
    }
  });
}

}  // namespace budgora::cmd::account
