// The subscriptions group's pieces: the flag record of add and edit, the
// requests (pure functions of the flags), and the printers. Every amount,
// monthly equivalent, total and suggestion is the service's.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/kit.h"

namespace budgora::cmd::subscriptions {

inline const kit::resource kSubscription{
    .noun = "subscription", .path = "subscriptions", .item = "subscription"};

// In the order the messages list them.
inline const std::vector<std::string> kPeriods = {"monthly", "yearly", "weekly", "quarterly"};
// "mo", "yr", "wk", "qtr"; any other period as sent.
std::string periodShort(std::string_view period);

struct listFlags {
  std::string status;
  int renewing = 0;
  void bind(Command& c);
};
Result<> checkList(const Command& c, const listFlags& f);
std::string listPath(const Command& c, const listFlags& f);

struct subFlags {
  std::string name, amount, currency, period, next, category, account, match, note, status;
  void bind(Command& c, bool edit);
};
// The checks that need no lookup, so that they fail before any request.
Result<> checkSub(const Command& c, const subFlags& f);
// The body from the flags on the command line; category and account resolved.
Result<jsonx::Object> subBody(const Context& ctx, const app& a, const Command& c,
                              const subFlags& f);

struct cancelFlags {
  std::string date, protocol;
  void bind(Command& c);
};
Result<jsonx::Object> cancelBody(const Command& c, const cancelFlags& f);

// ---- Printers ----

void printSubscriptions(const Context& ctx, const app& a, const jsonx::Value& answer);
void printSubscription(const Context& ctx, const app& a, const jsonx::Value& s);
void printSuggestions(const Context& ctx, const app& a, const jsonx::Value& answer);
// The second line of a change: "status …", the protocol of a cancelled one, the undo hint.
std::string changeDetail(const jsonx::Value& answer);

}  // namespace budgora::cmd::subscriptions
