// profile, onboarding and account as processes against the sandbox: the
// bodies sent, round trips through the service, the texts printed, and the
// confirmations (refused without --yes off a terminal, asked at one).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

class Profile : public Ledger {
 protected:
  // Reads the profile through the program itself, so keys are in its printed form, such as
  // monthly_income, where the service's own key is monthlyIncome. Each call also runs a command
  // that can add to the request log, so keep it out of stretches that expect the log to be empty.
  jsonx::Value profile() {
    auto r = run({"--json", "profile"});
    EXPECT_EQ(r.code, 0) << r.err;
    auto v = jsonx::Decode(r.out);
    EXPECT_TRUE(v) << r.out;
    return v ? jsonx::Get(*v, "profile") : jsonx::Value();
  }
};

// The steps build on each other: the plan set first is extended, read back and finally printed
// with the summary and income, so reordering them changes the later expectations.
TEST_F(Profile, SetAppendSummaryAndIncomeRoundTrip) {
  auto set = run({"profile", "set", "Plan", "Pay off the card"});
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "Saved plan\nundo: budgora undo " + lastBatchId() + "\n");
  // The expected body is compared as text, in the sorted and indented form that sorted() gives.
  // That is why the raw strings start at the left margin; indenting them would break the match.
  // "Plan" was typed with a capital and is sent as "plan".
  EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/profile")), R"({
  "plan": "Pay off the card"
})");
  sb_->clearLog();
  auto add = run({"profile", "add", "plan", "then save"});
  EXPECT_EQ(add.out, "Added a line to plan\nundo: budgora undo " + lastBatchId() + "\n");
  // Only the new line travels, under "append"; the client does not send back the text already
  // stored.
  EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/profile")), R"({
  "append": {
    "plan": "then save"
  }
})");
  // The service puts the day in front; the section reads back whole.
  const std::string stored = jsonx::Str(profile(), "plan");
  // The day is not known in advance, so the text is pinned by its start, its end and its length:
  // 19 characters, then 10 for the date, then 11, making 40.
  EXPECT_TRUE(stored.starts_with("Pay off the card\n- ")) << stored;
  EXPECT_TRUE(stored.ends_with(": then save")) << stored;
  EXPECT_EQ(stored.size(), std::string("Pay off the card\n- YYYY-MM-DD: then save").size());
  EXPECT_EQ(run({"profile", "plan"}).out, stored + "\n");
  EXPECT_EQ(run({"profile", "show", "PLAN"}).out, stored + "\n");

  // With a text after it the section name writes; without one, as in the next two runs, it prints.
  // Case is ignored in the name.
  ASSERT_EQ(run({"profile", "summary", "Ana, 34, two kids"}).code, 0);
  EXPECT_EQ(run({"profile", "SUMMARY"}).out, "Ana, 34, two kids\n");
  EXPECT_EQ(run({"profile", "summary"}).out, "Ana, 34, two kids\n");

  sb_->clearLog();
  // The sign and the spaces are stripped, and no currency is sent along with the number.
  ASSERT_EQ(run({"profile", "income", " R$ 2500 "}).code, 0);
  EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/profile")), R"({
  "monthlyIncome": "2500"
})");
  // The same again changes nothing.
  EXPECT_EQ(run({"profile", "income", "2500.00"}).out, "Nothing changed\n");
  // All three spellings must send an explicit null. The second and third do so although the income
  // is already cleared, so the request is not skipped when nothing would change.
  for (const std::string none : {"none", "", "NONE"}) {
    sb_->clearLog();
    ASSERT_EQ(run({"profile", "income", none}).code, 0) << none;
    EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/profile")), R"({
  "monthlyIncome": null
})") << none;
  }
  // Str gives an empty string for the cleared income.
  EXPECT_EQ(jsonx::Str(profile(), "monthly_income"), "");

  // The whole profile, then undo of the summary through the history.
  ASSERT_EQ(run({"profile", "income", "2500"}).code, 0);
  // Sections without text show a dash. The plan and the update time depend on when the test runs,
  // so both are read back and put into the expected text.
  auto all = run({"profile"});
  const jsonx::Value ledger = sb_->ledger();
  const std::string updated = jsonx::Str(jsonx::List(ledger, "profile")[0], "updatedAt");
  EXPECT_EQ(all.out,
            "Summary\nAna, 34, two kids\n\nMonthly income  €2,500.00 a month\n\n"
            "Goals\n—\n\nAbout\n—\n\nMoney\n—\n\nPlan\n" +
                jsonx::Str(profile(), "plan") +
                "\n\nDecisions\n—\n\nQuestions\n—\n\nLog\n—\n\nUpdated " + updated + "\n");
}

TEST_F(Profile, TextsFromFilesAndStandardInput) {
  e2e::TempDir dir;
  const auto path = dir.path() / "plan.md";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it. The blank line in the middle must survive, while the line
  // ends at the end, \r\n included, are dropped.
  std::ofstream(path) << "Line one\n\nLine three\n\n\r\n";
  ASSERT_EQ(run({"profile", "set", "plan", "--file", path.string()}).code, 0);
  EXPECT_EQ(jsonx::Str(sentBody("PATCH", "/api/v1/profile"), "plan"), "Line one\n\nLine three");
  sb_->clearLog();
  auto o = opts();
  // Standard input is filled through the options, so this run goes to e2e::run directly. The "-"
  // argument selects it, and the final newline is removed as it is for a file.
  o.stdinBytes = "From stdin\n";
  auto r = e2e::run({"profile", "summary", "-"}, o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(jsonx::Str(sentBody("PATCH", "/api/v1/profile"), "summary"), "From stdin");
  // A file that cannot be read is a usage error, exit 2, and carries the system's own reason.
  auto missing = run({"profile", "set", "plan", "--file", (dir.path() / "nope").string()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(errLines(missing.err).find("No such file or directory"), std::string::npos)
      << missing.err;
}

TEST_F(Profile, RefusalsBeforeAnyRequest) {
  // The summary can be set but not appended to, hence the shorter list in the second message.
  // Leaving the text out and giving an empty one differ: the first is a mistake, the second a
  // request to clear the section.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"profile", "wishes"},
       "unknown section \"wishes\"; sections: summary, goals, about, money, plan, decisions, "
       "questions, log"},
      {{"profile", "append", "summary", "x"},
       "unknown section \"summary\"; sections: goals, about, money, plan, decisions, questions, "
       "log"},
      {{"profile", "append", "goals", "   "}, "the line is empty"},
      {{"profile", "set", "goals"}, "give the text, - for stdin, or --file"},
      // Clearing a section needs --yes off a terminal.
      {{"profile", "set", "goals", ""}, "Clear the goals section? (pass --yes to confirm)"},
  };
  for (const auto& [args, message] : cases) {
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << message;
    EXPECT_NE(errLines(r.err).find("budgora: " + message), std::string::npos) << errLines(r.err);
  }
  // One check after the loop covers every case, because nothing clears the log in between.
  EXPECT_TRUE(sb_->requests().empty());
  // A cleared section is sent as an empty string, unlike a cleared income, which is sent as null.
  ASSERT_EQ(run({"profile", "set", "goals", "", "--yes"}).code, 0);
  EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/profile")), R"({
  "goals": ""
})");
}

TEST_F(Profile, OnboardingStatusAnswersAndSkip) {
  auto status = run({"onboarding"});
  EXPECT_EQ(status.code, 0) << status.err;
  EXPECT_EQ(status.out,
            "Not done yet.\n"
            "GOAL         MEANS\n"
            "track        Know where my money goes\n"
            "spend_less   Spend less\n"
            "save         Save for something\n"
            "debt         Pay off debt\n"
            "income_drop  Get through a drop in income\n");
  auto j = run({"--json", "onboarding"});
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  // The null is what "Not done yet." rests on; the five goals below match the five rows of the
  // table.
  EXPECT_TRUE(jsonx::IsNull(*doc, "onboarded_at"));
  EXPECT_EQ(jsonx::List(*doc, "goals").size(), 5u);

  auto both = run({"onboarding", "--skip", "--goal", "save"});
  EXPECT_EQ(both.code, 2);
  EXPECT_NE(errLines(both.err).find("--skip takes no other flags"), std::string::npos);
  // A new main currency asks first.
  auto currency = run({"onboarding", "--currency", "usd"});
  EXPECT_EQ(currency.code, 2);
  EXPECT_NE(errLines(currency.err)
                .find("Change the main currency to USD and convert every record? (pass --yes"),
            std::string::npos)
      << currency.err;
  // Counts only the POST, since the status runs above may have logged reads. Neither the mixed
  // flags nor the unconfirmed currency may have sent one.
  EXPECT_EQ(count("POST", "/api/v1/onboarding"), 0u);

  sb_->clearLog();
  // A blank goal text and an income of "none" are both sent as null, so they clear the value;
  // leaving a flag out leaves its key out.
  auto done = run({"onboarding", "--goal", "save", "--goal-text", " ", "--income", "none"});
  ASSERT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(done.out, "Onboarding done\nundo: budgora undo " + lastBatchId() + "\n");
  EXPECT_EQ(sorted(sentBody("POST", "/api/v1/onboarding")), R"({
  "goal": "save",
  "goalText": null,
  "monthlyIncome": null
})");
  // The first ten characters of the stored timestamp are its date.
  EXPECT_TRUE(run({"onboarding"})
                  .out.starts_with("Done on " +
                                   jsonx::Str(sb_->user(), "onboardedAt").substr(0, 10) + ".\n"));
  // Needed because the POST just checked went to the same path. Skipping sends an empty object,
  // and is accepted even after onboarding is done.
  sb_->clearLog();
  ASSERT_EQ(run({"onboarding", "--skip"}).code, 0);
  EXPECT_EQ(sorted(sentBody("POST", "/api/v1/onboarding")), "{}");
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Account : public Ledger {};

TEST_F(Account, ShowsTheAccount) {
  // The notes are padded to show that the spaces are trimmed. Only the periods of the renewal
  // alerts are set, so the €500.00 and the 14 days expected below show that one renewal flag
  // leaves the others alone.
  auto set = run({"account", "set", "--ai-notes", "  Prefers short answers  ", "--locale", "pt-BR",
                  "--renewal-periods", "monthly"});
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "Saved your account\nundo: budgora undo " + lastBatchId() + "\n");
  // The monthly budget line is filled by another command; account set is not used for it here.
  ASSERT_EQ(run({"budget", "set", "--total", "1200"}).code, 0);
  const std::string want =
      "Name            Demo User\n"
      "Email           demo@budgora.test\n"
      "Main currency   EUR\n"
      "Locale          pt-BR\n"
      "Timezone        UTC\n"
      "Monthly budget  €1,200.00 a month\n"
      "Renewal alerts  on: monthly or €500.00 and more, 14 days ahead\n"
      "Password        not set\n"
      "Apple ID        not set\n"
      "ID              8d0f5a52-3c1e-4b7a-9a64-2f1d5e0c7b31\n"
      "\n"
      "AI notes (what the assistant remembers)\n"
      "Prefers short answers\n";
  EXPECT_EQ(run({"account"}).out, want);
  EXPECT_EQ(run({"account", "show"}).out, want);
}

// Each flag's body, and the refusals before any request.
TEST_F(Account, SettingsBodies) {
  // Words are trimmed and lower-cased before they are read, and the blank entry in "Yearly,
  // ,quarterly" is dropped. "none" means an empty list for the periods but null for the minimum.
  // Days are sent as a number and the minimum as a string, while --renewal-defaults replaces the
  // whole object with null.
  const std::pair<std::vector<std::string>, std::string> sends[] = {
      {{"--renewal-alerts", "YES"}, R"({"renewalAlerts": {"enabled": true}})"},
      {{"--renewal-alerts", " off "}, R"({"renewalAlerts": {"enabled": false}})"},
      {{"--renewal-periods", "Yearly, ,quarterly"},
       R"({"renewalAlerts": {"periods": ["yearly", "quarterly"]}})"},
      {{"--renewal-periods", "none", "--renewal-min", " NONE "},
       R"({"renewalAlerts": {"minAmount": null, "periods": []}})"},
      {{"--renewal-min", " 200 ", "--renewal-days", "60"},
       R"({"renewalAlerts": {"days": 60, "minAmount": "200"}})"},
      {{"--renewal-defaults"}, R"({"renewalAlerts": null})"},
      {{"--name", " ", "--ai-notes", "", "--timezone", "America/Sao_Paulo"},
       R"({"aiNotes": null, "name": null, "timezone": "America/Sao_Paulo"})"},
  };
  for (const auto& [flags, body] : sends) {
    sb_->clearLog();
    std::vector<std::string> args = {"account", "set"};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = run(args);
    ASSERT_EQ(r.code, 0) << flags[0] << ": " << r.err;
    auto want = jsonx::Decode(body);
    // Guards the dereference on the next line should a body in the table be malformed.
    ASSERT_TRUE(want);
    EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/me")), sorted(*want)) << flags[0];
  }
  // 0 and 61 lie just outside the accepted range; its upper end, 60, is sent successfully above.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{}, "nothing to change; pass at least one flag"},
      {{"--renewal-alerts", "maybe"}, "--renewal-alerts must be on or off"},
      {{"--renewal-periods", "daily"},
       "--renewal-periods: \"daily\" is not one of weekly, monthly, quarterly, yearly"},
      {{"--renewal-days", "0"}, "--renewal-days must be from 1 to 60"},
      {{"--renewal-days", "61"}, "--renewal-days must be from 1 to 60"},
      {{"--renewal-defaults", "--renewal-days", "7"},
       "--renewal-defaults cannot be combined with the other --renewal-* flags"},
  };
  // Drops the requests of the accepted cases, so the check after the loop speaks for the refused
  // ones only.
  sb_->clearLog();
  for (const auto& [flags, message] : refused) {
    std::vector<std::string> args = {"account", "set"};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = run(args);
    // Labelled by message, not by flags[0] as above, because the first case has no flags and
    // indexing it would run past the end.
    EXPECT_EQ(r.code, 2) << message;
    EXPECT_EQ(errLines(r.err), usageLine("budgora account set", message));
  }
  EXPECT_TRUE(sb_->requests().empty());
}

// A new main currency is refused without --yes and without a terminal; with
// --yes the service converts, and at a terminal the question is asked.
TEST_F(Account, MainCurrencyChangeAsksFirst) {
  // The amount is chosen to convert evenly: at 0.92 euros to the dollar, 92.00 EUR becomes 92 /
  // 0.92 = 100.00 USD.
  seed(R"({"expenses": [{"id": ")" + fixedId('e', 1) +
       R"(", "occurredOn": "2026-05-01", "description": "Market", "amount": "92.00"}]})");
  auto refused = run({"account", "set", "--currency", "usd"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(errLines(refused.err),
            usageLine("budgora account set",
                      "Change the main currency to USD and convert every expense? (pass --yes to "
                      "confirm)"));
  EXPECT_EQ(count("PATCH", "/api/v1/me"), 0u);
  EXPECT_EQ(jsonx::Str(sb_->user(), "mainCurrency"), "EUR");

  auto changed = run({"account", "set", "--currency", "usd", "-y"});
  ASSERT_EQ(changed.code, 0) << changed.err;
  // The client sends just the new currency. The converted amount checked below is the service's
  // work.
  EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/me")), R"({
  "mainCurrency": "USD"
})");
  EXPECT_EQ(jsonx::Str(sb_->user(), "mainCurrency"), "USD");
  EXPECT_EQ(jsonx::Str(*storedExpense(fixedId('e', 1)), "amount"), "100.00");
  // A single undo has to restore both the currency and the expense, so the two changes belong to
  // one batch.
  ASSERT_EQ(run({"undo", lastBatchId()}).code, 0);
  EXPECT_EQ(jsonx::Str(sb_->user(), "mainCurrency"), "EUR");
  EXPECT_EQ(jsonx::Str(*storedExpense(fixedId('e', 1)), "amount"), "92.00");

  // Without this the PATCH of the confirmed change would still be counted at the end.
  sb_->clearLog();
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  // Built with colour forced on, because the program writes to a terminal here and its prompt
  // carries escape sequences.
  const std::string prompt = t.Yellow("?") +
                             " Change the main currency to GBP and convert every expense?" +
                             t.Dim(" [y/N] ");
  auto p = testpty::Pty::Spawn(terminal({"account", "set", "--currency", "gbp"}));
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_TRUE(p->ReadUntil(prompt)) << p->Output();
  ASSERT_TRUE(p->Write("n\n"));
  auto o = p->Wait();
  // Answering no exits with 1, while having no terminal to ask at, as in the first run, exits with
  // 2.
  EXPECT_EQ(o.exitCode, 1) << o.output;
  EXPECT_EQ(count("PATCH", "/api/v1/me"), 0u);
}

TEST_F(Account, ConnectionsAndDisconnect) {
  // A second login gives the list a row besides this computer's own, and something to disconnect
  // without signing the test out.
  auto other = sb_->issueTokens();
  ASSERT_TRUE(other);
  auto list = run({"--json", "account", "connections"});
  auto doc = jsonx::Decode(list.out);
  ASSERT_TRUE(doc) << list.out;
  // May refer into doc, which therefore has to stay in scope through the loop below.
  const auto& items = jsonx::List(*doc, "items");
  ASSERT_EQ(items.size(), 2u);
  auto text = run({"account", "connections"});
  std::istringstream lines(text.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "APP          CONNECTED             LAST USED             WHERE             ID");
  // Text rows are matched to the JSON items by position, so both listings must use the same order.
  for (const auto& c : items) {
    ASSERT_TRUE(std::getline(lines, line));
    const bool current = jsonx::Bool(c, "current");
    const std::string head = fmt::format("Budgora CLI  {}  ", jsonx::Str(c, "created_at"));
    // The place is padded to 16 columns, the length of "another computer"; "this computer" has 13
    // and gets three spaces more.
    const std::string tail = fmt::format(
        "  {:<16}  {}", current ? "this computer" : "another computer", jsonx::Str(c, "id"));
    // This computer's own login was used again by the listing itself.
    if (!current) {
      EXPECT_EQ(line, head + jsonx::Str(c, "last_used_at") + tail);
    }
    // Start and end are checked for both rows, so the current login is verified apart from its
    // time of last use.
    EXPECT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
  }
  // No row may follow the ones matched, which rules out extra connections or a footer.
  EXPECT_FALSE(std::getline(lines, line)) << line;

  // Ids are base64url and may begin with "-": "--" ends the flags.
  auto refused = run({"account", "disconnect", "--", other->connectionId});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(errLines(refused.err).find("Disconnect this app? (pass --yes to confirm)"),
            std::string::npos);
  // --yes has to stand before "--", since what follows that marker is taken as an id.
  auto gone = run({"account", "disconnect", "--yes", "--", other->connectionId});
  EXPECT_EQ(gone.code, 0) << gone.err;
  EXPECT_EQ(gone.out, "Disconnected\n");
  // This computer stays signed in.
  EXPECT_EQ(run({"whoami"}).code, 0);
  // The connection no longer exists, so repeating the command fails with 1 and is not reported as
  // a usage error.
  auto again = run({"account", "disconnect", "--yes", "--", other->connectionId});
  EXPECT_EQ(again.code, 1);
  // In a URL path ".." is a step to the parent, not an id, so it is refused as bad usage even with
  // --yes, and no DELETE is sent for it.
  auto bad = run({"account", "disconnect", "..", "--yes"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(count("DELETE", "/api/v1/me/connections/.."), 0u);
}

}  // namespace
