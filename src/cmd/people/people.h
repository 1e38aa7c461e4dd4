// The people group's pieces: "Not mine" rules, the people who settle up with
// their balances, and their lent / repaid entries. The flag records and field
// tables, the requests they make (pure functions, testable without a server)
// and the printers (pure functions of the answers and the lookups). The
// service computes every balance; the client only words it.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"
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

struct ruleFields {
  std::string label, card, text, note;
};
const kit::table<ruleFields>& ruleTable();
// The match of --card / --text into the body; add needs one.
void matchInto(kit::body& b, const ruleFields& f);

struct setFields {
  bool settlesUp = false;
  std::string since, opening, note;
};
const kit::table<setFields>& setTable();

struct entryFilters {
  std::string kind, month, from, to;
  kit::pageFlags page;
  void bind(Command& c);
};
Result<> checkEntryFilters(const Command& c, const entryFilters& f);
// The entries' route of a person (its item path) with the query of the filters.
std::string entriesPath(std::string_view personPath, const entryFilters& f);

struct entryFields {
  std::string date, currency, note, account, kind, amount, description, person;
};
// The flags of an entry, in the order the body is built.
const kit::table<entryFields>& entryTable();

// ---- Printers ----

// The balance in words, shared with the people report.
using printers::balanceText;
using printers::balanceWords;
// A rule as the MATCHES column shows it: text "…" or card ••1234.
cell matchCell(const jsonx::Value& rule);

// The listing's document: {items: rules, people, owedToYou, youOwe}.
jsonx::Value listingDoc(const std::vector<jsonx::Value>& answers);
void printListing(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);
// `balances`: the people table and the totals, or the hint.
void printBalances(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// `show`'s document: {person, entries}.
jsonx::Value personDoc(const std::vector<jsonx::Value>& answers);
void printPerson(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);
// A page of `entries`.
void printEntries(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l);
// The done lines of `set`, `lent` / `repaid` and `edit-entry`.
void printSet(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void printRecorded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void printEntrySaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::people
