// The people group's pieces: "Not mine" rules, the people who settle up with
// their balances, and their lent / repaid entries. The flag records, the
// requests they make (pure functions, testable without a server) and the
// printers. The service computes every balance; the client only words it.
#pragma once

#include <string>

#include "cmd/kit/kit.h"
#include "cmd/printers/printers.h"

namespace budgora::cmd::people {

inline const kit::resource kPerson{.noun = "person", .path = "people", .item = "person"};
inline const kit::resource kRule{.noun = "rule", .path = "people-rules", .item = "rule"};

// What a rule matches: "card_last4" and the digits, "text" and the text, or
// nothing (an empty kind).
struct match {
  std::string kind, value;
};
Result<match> matchFlags(const Command& c, const std::string& card, const std::string& text);

struct ruleFlags {
  std::string label, card, text, note;
  void bind(Command& c, bool edit);
};
// The body of `add <who>` (label included) or of `edit <rule_id>`.
Result<jsonx::Object> ruleBody(const Command& c, const ruleFlags& f, std::string_view who,
                               bool edit);

struct setFlags {
  bool settlesUp = false;
  std::string since, opening, note;
  void bind(Command& c);
};
// The body of `set <who>`: what the flags change, and for a name (not an
// id) the label. The method and path go with it.
struct setRequest {
  std::string method, path;
  jsonx::Object body;
};
Result<setRequest> setPerson(const Command& c, const setFlags& f, std::string_view who);

struct entryFilters {
  std::string kind, month, from, to;
  kit::pageFlags page;
  void bind(Command& c);
};
Result<> checkEntryFilters(const Command& c, const entryFilters& f);
// The entries' route of a person (its item path) with the query of the filters.
std::string entriesPath(std::string_view personPath, const entryFilters& f);

struct entryFlags {
  std::string date, currency, note, account, kind, amount, description, person;
  void bind(Command& c, bool edit);
};
// The checks that need no lookup, so that they fail before any request.
Result<> checkEntryFlags(const Command& c, const entryFlags& f, bool edit);
// The body of an entry; the account and (edit) the other person are resolved.
Result<jsonx::Object> entryBody(const Context& ctx, const app& a, const Command& c,
                                const entryFlags& f, bool edit);

// ---- Printers ----

// The balance in words, shared with the people report.
using printers::balanceText;
using printers::balanceWords;
// A rule as the MATCHES column shows it: text "…" or card ••1234.
cell matchCell(const jsonx::Value& rule);
void peopleTable(const app& a, const jsonx::Array& people, std::string_view currency);
void owedLine(const app& a, const jsonx::Value& totals, std::string_view currency);
void rulesTable(const app& a, const jsonx::Array& rules);
void entryTable(const app& a, const jsonx::Array& entries, std::string_view currency);
void printPerson(const app& a, const jsonx::Value& person, const jsonx::Array& entries,
                 std::string_view currency);

}  // namespace budgora::cmd::people
