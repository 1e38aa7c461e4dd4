// Every printer of every group, handed an answer whose every text is hostile:
// each route answers one document that holds each key the printers read, as a
// text where a printer reads a text and as an object or a list where it reads
// those. At a terminal and through a pipe nothing of the data's controls may
// reach the output, whatever the command makes of the document.
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"
#include "output/output.h"
#include "support/hostile.h"
#include "support/pty.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;
using hostile::Escapes;

namespace {

// Every hostile kind in one text.
const std::string kText = hostile::kDataColour + "a\x1b]0;owned\x07" +
                          "b\xC2\x9B"
                          "2J\xE2\x80\xAE"
                          "c\nd\re\xE2\x81\xA6";

// The keys printers read as texts, and those they read as objects or lists
// (taken from the printers; a key in both is tried both ways), and the
// switches that decide what they show.
const std::vector<std::string> kTexts = {"account",
                                         "accountId",
                                         "action",
                                         "actor",
                                         "aiNotes",
                                         "amount",
                                         "amountMain",
                                         "appName",
                                         "asOf",
                                         "availableWealth",
                                         "average",
                                         "balance",
                                         "basis",
                                         "batchId",
                                         "belowZeroMonth",
                                         "budget",
                                         "budgetTotal",
                                         "business",
                                         "businessBudget",
                                         "businessSpent",
                                         "categoryId",
                                         "change",
                                         "code",
                                         "colorKey",
                                         "content",
                                         "contentType",
                                         "cost",
                                         "count",
                                         "createdAt",
                                         "created_at",
                                         "currency",
                                         "date",
                                         "days",
                                         "daysLeft",
                                         "description",
                                         "detail",
                                         "docDate",
                                         "docType",
                                         "dueOn",
                                         "duration_ms",
                                         "email",
                                         "endBalance",
                                         "fileName",
                                         "filename",
                                         "format",
                                         "fxRate",
                                         "gain",
                                         "gainPct",
                                         "group",
                                         "id",
                                         "importId",
                                         "incomeKind",
                                         "institution",
                                         "issuer",
                                         "kind",
                                         "label",
                                         "last4",
                                         "lastAmount",
                                         "lastOn",
                                         "lastUsedAt",
                                         "last_message_at",
                                         "left",
                                         "lent",
                                         "lineNo",
                                         "locale",
                                         "mainCurrency",
                                         "matchKind",
                                         "matchText",
                                         "matchValue",
                                         "message",
                                         "month",
                                         "monthly",
                                         "name",
                                         "net",
                                         "netWorth",
                                         "nextCursor",
                                         "nextExpected",
                                         "nextRenewal",
                                         "note",
                                         "occurredOn",
                                         "originalAmount",
                                         "originalCurrency",
                                         "otherLabel",
                                         "owedToYou",
                                         "owner",
                                         "paidAmount",
                                         "paidOn",
                                         "period",
                                         "personLabel",
                                         "price",
                                         "priceDate",
                                         "quantity",
                                         "rate",
                                         "reason",
                                         "recordAs",
                                         "repaid",
                                         "role",
                                         "snippet",
                                         "soldAmount",
                                         "soldOn",
                                         "source",
                                         "spent",
                                         "spentTotal",
                                         "status",
                                         "summary",
                                         "symbol",
                                         "text",
                                         "timezone",
                                         "title",
                                         "total",
                                         "type",
                                         "updatedAt",
                                         "url",
                                         "value",
                                         "yearly",
                                         "youOwe"};
// Six names here are in kTexts as well: account, balance, month, netWorth, total and value. Which
// form they take in a document depends on the order in which level() sets them. The name also
// decides the shape: level() turns a name ending in "s" into a list and most others into an
// object, so a new list key that does not end in "s" has to be added to the condition there too.
const std::vector<std::string> kContainers = {
    "account",  "accounts", "alerts",   "asset",        "assets",     "attachment", "attachments",
    "averages", "balance",  "balances", "breakdown",    "categories", "category",   "document",
    "entries",  "entry",    "error",    "expense",      "import",     "income",     "item",
    "items",    "lines",    "matches",  "month",        "months",     "netWorth",   "notMine",
    "people",   "periods",  "person",   "planned",      "quote",      "recent",     "result",
    "rule",     "rules",    "runway",   "subscription", "thread",     "tools",      "total",
    "totals",   "user",     "value",    "values"};

// The switches printers read: on, so that what they show is shown.
const std::vector<std::string> kSwitches = {
    "archived", "available",        "chargedAfterCancel", "created", "current", "duplicate",
    "enabled",  "has_running_turn", "isCurrentMonth",     "over",    "partial", "settlesUp",
    "stale"};

// The containers a printer reads inside another one (items[].totals, …).
const std::vector<std::string> kInner = {"items", "total",   "totals", "months", "lines",
                                         "value", "balance", "gain",   "quote",  "user"};

// A level of the document: every text key, then the containers (of `which`)
// holding `inner`, each list with one element.
jsonx::Object level(const jsonx::Object* inner, const std::vector<std::string>& which,
                    bool textsFirst) {
  // Each call builds one object of the document. Setting a key a second time replaces what it
  // held, so the group that is set last wins the keys that are in both lists, and textsFirst does
  // no more than pick that order.
  jsonx::Object o;
  // A lambda, because the same block has to run either before or after the containers, and runs
  // once in either case.
  auto texts = [&] {
    for (const std::string& k : kTexts) o.set(k, kText);
    for (const std::string& k : kSwitches) o.set(k, true);
  };
  if (textsFirst) texts();
  // A null inner makes a leaf, which holds texts and switches and no containers; this is what ends
  // the nesting.
  if (inner)
    for (const std::string& k : which) {
      // "items" and "totals" become a list with one element, while "person" and "notMine" become
      // the object itself. The three names spelled out are lists whose names do not end in "s". A
      // list needs its one element, since a printer looping over an empty one would show none of
      // the texts.
      const bool list = k.ends_with('s') || k == "recent" || k == "planned" || k == "people";
      if (list)
        o.set(k, jsonx::Array{jsonx::Value(*inner)});
      else
        o.set(k, jsonx::Value(*inner));
    }
  if (!textsFirst) texts();
  return o;
}

// Containers win where a key is both (`containersWin`), or texts do. Three
// levels: the answer, what it holds, and what that holds.
std::string document(bool containersWin) {
  // The order argument makes no difference for the leaf, which has no containers to compete with
  // its texts.
  jsonx::Object leaf = level(nullptr, {}, true);
  // The middle level takes the ten names of kInner instead of all of kContainers, which keeps the
  // size down: each container of the outer level gets a full copy of this object, and each
  // container in it a full copy of the leaf.
  jsonx::Object mid = level(&leaf, kInner, !containersWin);
  // When containers win, the answer has 46 containers with ten leaves each, 460 leaves in all, and
  // items[0].totals[0].amount is kText. When texts win, six outer names and four inner ones
  // (total, value, balance, gain) turn into texts, which leaves 40 containers with six leaves
  // each, 240 in all. The flag is negated because the group written first is the one that loses.
  return output::toJSON(jsonx::Value(level(&mid, kContainers, !containersWin)));
}

// Works on its own copy of the output. The sequence it takes out is a carriage return followed by
// the terminal's erase-to-end-of-line code. That is a control but not a colour or style code, so
// the terminal check, which runs with Escapes::sgr, has to be given the output without it.
std::string withoutSpinner(std::string s) {
  // The sequence is four bytes long (return, escape, "[" and "K"), hence the 4. For example
  // "a\r\x1b[Kb" becomes "ab". Each pass shortens the string, so the loop ends. Nothing but this
  // exact sequence is removed, so other controls stay in place for the check to find.
  for (size_t at; (at = s.find("\r\x1b[K")) != std::string::npos;) s.erase(at, 4);
  return s;
}

// Arguments as a user would type them after the program's name. Ids such as "x1" need not exist,
// as the canned answer below serves the whole API path. The list is written by hand, so a new
// command is covered once it is added here. Its 52 entries each run four times, with two documents
// and both through a pipe and at a terminal, which makes 208 runs.
const std::vector<std::vector<std::string>> kCommands = {
    {"whoami"},
    {"expenses"},
    {"expenses", "get", "x1"},
    {"expenses", "add", "3", "Tea"},
    {"expenses", "edit", "x1", "--note", "n"},
    {"expenses", "delete", "x1", "--yes"},
    {"income"},
    {"income", "get", "x1"},
    {"income", "add", "3", "Pay"},
    {"planned"},
    {"planned", "get", "x1"},
    {"categories"},
    {"categories", "get", "x1"},
    {"budget"},
    {"budget", "set", "--total", "5"},
    {"home"},
    {"history"},
    {"undo", "x1"},
    {"people"},
    {"people", "balances"},
    {"people", "show", "x1"},
    {"subscriptions"},
    {"subscriptions", "show", "x1"},
    {"subscriptions", "suggestions"},
    {"accounts"},
    {"accounts", "show", "x1"},
    {"assets"},
    {"assets", "show", "x1"},
    {"market", "quote", "AAPL"},
    {"market", "search", "apple"},
    {"fx", "USD"},
    {"networth"},
    {"timeline"},
    {"projection"},
    {"alerts"},
    {"reports"},
    {"reports", "show", "by-category"},
    {"reports", "show", "people"},
    {"profile"},
    {"account"},
    {"account", "apps"},
    {"imports"},
    {"imports", "show", "x1"},
    {"files"},
    {"files", "show", "x1"},
    {"files", "status"},
    {"chats"},
    {"chats", "show", "x1"},
    {"chats", "search", "tea"},
    {"tools"},
    {"tools", "x1"},
    {"call", "x1"},
};

// Adds nothing to Ledger; it gives the tests their own suite name and brings in the sandbox and
// the helpers used below.
class HostilePrinters : public Ledger {};

TEST_F(HostilePrinters, NothingRawAtATerminalOrThroughAPipe) {
  // Two passes are needed because a key such as "total" can hold one type per document: the first
  // pass reaches printers that expect an object there, the second those that expect a text.
  for (bool containersWin : {true, false}) {
    // Clears the first pass's canned answer before the second document is set, so that the
    // commands of a pass see the document named in its failure messages.
    sb_->clearFaults();
    // One successful answer covers every path under /api/v1/, so a command that makes several
    // requests gets the same document each time.
    answer("", "/api/v1/*", 200, document(containersWin));
    for (const auto& args : kCommands) {
      // Identifies the failing case among the many in this one test; for example, it reads { "fx",
      // "USD" } (texts).
      const std::string name =
          ::testing::PrintToString(args) + (containersWin ? " (objects)" : " (texts)");
      // The exit code is left unchecked: texts stand where numbers and dates belong, so a command
      // may well reject the document. Its error message then has to pass the same check as normal
      // output.
      auto piped = run(args);
      // An empty result from leak means that it found nothing. A pipe gets no styling, so no
      // escape code is accepted here, not even a colour.
      EXPECT_EQ(hostile::leak(piped.out, Escapes::none), "") << name << "\n" << piped.out;
      EXPECT_EQ(hostile::leak(errLines(piped.err), Escapes::none), "") << name << "\n" << piped.err;
      auto r = testpty::Run(terminal(args));
      // Fatal, because r is dereferenced next; a terminal run that cannot start ends the whole
      // test, including the commands that remain.
      ASSERT_TRUE(r.has_value()) << r.error();
      const std::string shown = withoutSpinner(r->output);
      // The program colours its own output at a terminal, so this check runs with Escapes::sgr
      // where the piped ones use Escapes::none. A terminal mixes standard output and standard
      // error into one stream, so one check covers both.
      EXPECT_EQ(hostile::leak(errLines(shown), Escapes::sgr), "") << name << "\n" << shown;
    }
  }
}

}  // namespace
