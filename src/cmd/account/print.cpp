/*
 * Turns the account's JSON answers into terminal output: a two-column record with the assistant's
 * notes below it, and a table of connected apps. Both printers read members by key, put their
 * output on the screen object and flush it at the end. The renewal alerts are folded into one line
 * by a function that needs no screen, so it can be called on its own.
 */
#include <fmt/format.h>

#include "cmd/account/account.h"

namespace budgora::cmd::account {
namespace {

// Text of spaces alone counts as missing and shows the dash; other text is passed on untrimmed.
cell orDash(const std::string& text) { return trimSpace(text).empty() ? cell("—") : cell(text); }

std::string setOrNot(const jsonx::Value& user, std::string_view key) {
  return jsonx::Bool(user, key) ? "set" : "not set";
}

}  // namespace

std::string renewalAlertsLine(const jsonx::Value& user, std::string_view currency) {
  const jsonx::Value& r = jsonx::Get(user, "renewalAlerts");
  // A user record without the alerts object is told apart from one with the alerts switched off.
  if (!r.isObject()) return "-";
  if (!jsonx::Bool(r, "enabled")) return "off";
  const std::vector<std::string> periods = strList(jsonx::List(r, "periods"));
  std::string what = fmt::format("{}", fmt::join(periods, ", "));
  // The minimum is an alternative to the periods, so " or " is added only when periods stand
  // before it. With no periods and a minimum of 500 the text starts with the amount.
  if (const std::string min = jsonx::Str(r, "minAmount"); !min.empty())
    what += (what.empty() ? "" : " or ") + money(min, currency) + " and more";
  // Alerts can be on with neither periods nor a minimum; with 14 days the line then reads "on:
  // nothing, 14 days ahead".
  if (what.empty()) what = "nothing";
  return fmt::format("on: {}, {} days ahead", cell(what).str(), cell(jsonx::Str(r, "days")).str());
}

void printAccount(const kit::screen& s, const jsonx::Value& u, const kit::lookups&) {
  const ui::Term& t = s.out();
  const std::string currency = jsonx::Str(u, "mainCurrency");
  const std::string budget = jsonx::Str(u, "budgetTotal");
  s.twoCol({
      {"Name", orDash(jsonx::Str(u, "name"))},
      {"Email", orDash(jsonx::Str(u, "email"))},
      {"Main currency", currency},
      {"Locale", jsonx::Str(u, "locale")},
      {"Timezone", jsonx::Str(u, "timezone")},
      {"Monthly budget", budget.empty() ? "none" : money(budget, currency) + " a month"},
      {"Renewal alerts", renewalAlertsLine(u, currency)},
      {"Password", setOrNot(u, "hasPassword")},
      {"Apple ID", setOrNot(u, "hasApple")},
      {"ID", jsonx::Str(u, "id")},
  });
  // Notes that are blank after trimming print neither the heading nor the empty line before it.
  if (const std::string notes(trimSpace(jsonx::Str(u, "aiNotes"))); !notes.empty())
    s.stream() << '\n'
               << t.Bold("AI notes (what the assistant remembers)") << '\n'
               << clean(notes) << '\n';
  s.flush();
}

void printConnections(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const ui::Term& t = s.out();
  table tb{.headers = {"APP", "CONNECTED", "LAST USED", "WHERE", "ID"}, .rows = {}, .right = {}};
  // The entry marked `current` is the login in use here and is shown in green, which helps to
  // avoid disconnecting it by mistake. An app without a last use gets a dash.
  for (const jsonx::Value& c : jsonx::List(answer, "items"))
    tb.rows.push_back({jsonx::Str(c, "appName"), jsonx::Str(c, "createdAt"),
                       orDash(jsonx::Str(c, "lastUsedAt")),
                       jsonx::Bool(c, "current") ? styled(t, &ui::Term::Green, "this computer")
                                                 : cell("another computer"),
                       jsonx::Str(c, "id")});
  tb.print(s.stream(), t);
  s.flush();
}

}  // namespace budgora::cmd::account
