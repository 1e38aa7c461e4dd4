// The subscriptions group's pieces: the flag records and field tables, the
// requests (pure functions of the flags), and the printers (pure functions of
// the answer and the lookups). Every amount, monthly equivalent, total and
// suggestion is the service's.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::subscriptions {

inline const kit::resource kSubscription{.noun = "subscription",
                                         .path = "subscriptions",
                                         .item = "subscription",
                                         .names = &nouns::subscription};

// In the order the messages list them.
inline const std::vector<std::string> kPeriods = {"monthly", "yearly", "weekly", "quarterly"};
// "mo", "yr", "wk", "qtr"; any other period as sent.
std::string periodShort(std::string_view period);

struct listFlags {
  std::string status;
  int renewing = 0;
};
void bindList(Command& c, listFlags& f);
// The listing's checks in their order, then its path with the query.
Result<std::string> listPath(const Command& c, const listFlags& f);

struct subFields {
  std::string name, amount, currency, period, next, category, account, match, note, status;
};
// The flags of add and edit, in the order the body is built.
const kit::table<subFields>& fieldTable();

struct cancelFields {
  std::string date, protocol;
};
const kit::table<cancelFields>& cancelTable();

// ---- Printers ----

void printSubscriptions(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void printSubscription(const kit::screen& s, const jsonx::Value& sub, const kit::lookups& l);
void printSuggestions(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// "Saved Netflix · $15.99 monthly" with the id and the undo hint.
void printAdded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// The done line of a change: `word` and the name, then "status …", the
// protocol of a cancelled one and the undo hint.
kit::view changed(std::string word);

}  // namespace budgora::cmd::subscriptions
