// The account's settings and connected apps: the body of `account set` (pure
// function of the flags, testable without a server) and the printers.
#pragma once

#include <string>

#include "cmd/kit/group.h"

namespace budgora::cmd::account {

inline const kit::resource kConnection{
    .noun = "connection", .path = "me/connections", .item = "connection"};

struct settingsFlags {
  std::string name, currency, locale, timezone, aiNotes;
  std::string renewalAlerts, renewalPeriods, renewalMin;
  int renewalDays = 0;
  bool renewalDefaults = false, yes = false;
};
// The flags of `account set`, in the order of their checks.
const kit::table<settingsFlags>& settingsTable();
// The members of `renewalAlerts` the renewal flags on the command line give.
Result<jsonx::Object> renewalAlertsPatch(const Command& c, const settingsFlags& f);
// The PATCH me body: the table's fields, then the renewal alerts; "nothing to
// change; pass at least one flag" when empty.
Result<jsonx::Object> settingsBody(const Context& ctx, const app& a, const Command& c,
                                   const settingsFlags& f);

// "-", "off", or "on: yearly, quarterly or €500.00 and more, 14 days ahead".
std::string renewalAlertsLine(const jsonx::Value& user, std::string_view currency);
// The user record as rows, then the notes for the assistant.
void printAccount(const kit::screen& s, const jsonx::Value& user, const kit::lookups& l);
// APP, CONNECTED, LAST USED, WHERE, ID.
void printConnections(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::account
