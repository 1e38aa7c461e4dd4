#include <fmt/format.h>

#include <algorithm>

#include "cmd/account/account.h"

namespace budgora::cmd::account {
namespace {

const std::vector<std::string> kPeriods = {"weekly", "monthly", "quarterly", "yearly"};

std::string lowered(std::string_view s) {
  std::string out(trimSpace(s));
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return out;
}

jsonx::Value textOrNull(const std::string& text) {
  return trimSpace(text).empty() ? jsonx::Value() : jsonx::Value(text);
}

Result<jsonx::Value> periodsOf(const Command& c, std::string_view text) {
  jsonx::Array out;
  const std::string all = lowered(text);
  if (all.empty() || all == "none") return jsonx::Value(std::move(out));
  size_t from = 0;
  while (from <= all.size()) {
    const size_t comma = std::min(all.find(',', from), all.size());
    const std::string name(trimSpace(std::string_view(all).substr(from, comma - from)));
    from = comma + 1;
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

void bindSettings(Command& c, settingsFlags& f) {
  c.flag(f.name, "name", "your name");
  c.flag(f.currency, "currency", "main currency (ISO code, e.g. USD, EUR, BRL)");
  c.flag(f.locale, "locale", "locale, e.g. en-US, pt-BR");
  c.flag(f.timezone, "timezone", "IANA timezone, e.g. America/New_York");
  c.flag(f.aiNotes, "ai-notes", "what the assistant should remember (replaces the notes)");
  c.flag(f.renewalAlerts, "renewal-alerts", "renewal alerts on Home: on or off")
      .choices({"on", "off"});
  c.flag(f.renewalPeriods, "renewal-periods",
         "periods always warned about: weekly,monthly,quarterly,yearly (comma-separated) or none");
  c.flag(f.renewalMin, "renewal-min",
         "warn about any renewal of at least this amount (main currency), or none");
  c.flag(f.renewalDays, "renewal-days", "how many days ahead to warn (1-60)");
  c.flag(f.renewalDefaults, "renewal-defaults", "put the renewal alerts back to the defaults");
  c.flag(f.yes, "yes", "do not ask for confirmation (currency change)").shorthand('y');
}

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
    patch.set("minAmount", clears(min) ? jsonx::Value() : jsonx::Value(min));
  }
  if (c.changed("renewal-days")) {
    if (f.renewalDays < 1 || f.renewalDays > 60)
      return fail(usagef(c, "--renewal-days must be from 1 to 60"));
    patch.set("days", f.renewalDays);
  }
  return patch;
}

Result<jsonx::Object> settingsBody(const Command& c, const settingsFlags& f) {
  jsonx::Object body;
  if (c.changed("name")) body.set("name", textOrNull(f.name));
  if (c.changed("currency")) body.set("mainCurrency", asciiUpper(f.currency));
  if (c.changed("locale")) body.set("locale", f.locale);
  if (c.changed("timezone")) body.set("timezone", f.timezone);
  if (c.changed("ai-notes")) body.set("aiNotes", textOrNull(f.aiNotes));
  jsonx::Object patch = TRY(renewalAlertsPatch(c, f));
  if (f.renewalDefaults) {
    if (!patch.empty())
      return fail(
          usagef(c, "--renewal-defaults cannot be combined with the other --renewal-* flags"));
    body.set("renewalAlerts", nullptr);
  } else if (!patch.empty()) {
    body.set("renewalAlerts", std::move(patch));
  }
  if (body.empty()) return fail(usagef(c, "nothing to change; pass at least one flag"));
  return body;
}

}  // namespace budgora::cmd::account
