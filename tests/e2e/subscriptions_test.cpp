// `subscriptions` as a process against the sandbox: the listing with the
// monthly equivalents and totals the sandbox computes, one subscription, the
// suggestions from repeated expenses, every write's body and done line, and
// the checks made before any request.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Fixed ids, so that the expected tables, request paths and bodies can be written out before
// anything runs.
const std::string kMusic = fixedId('d', 1), kCloud = fixedId('d', 2), kGym = fixedId('d', 3),
                  kOld = fixedId('d', 4);

// Each test starts from four subscriptions that cover the three statuses and three billing
// periods, plus one matching expense each for Cloud and Old TV.
class Subscriptions : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so without this check the
    // seeding would go on with a sandbox that may not be there.
    if (HasFatalFailure()) return;
    // The gaps are deliberate. Old TV has no period and is expected to read as monthly; Gym and
    // Old TV have no currency and show in euros. The expense texts differ in case from "CLOUDCO"
    // and "oldtv", so the last charges appear only if matching ignores case. The OLDTV charge of
    // 2024-02-10 falls after the cancellation on 2024-01-31, which triggers the warning.
    seed(R"({
      "subscriptions": [
        {"id": ")" +
         kMusic + R"(", "name": "Music", "amount": "9.99", "currency": "EUR",
         "period": "monthly", "nextRenewal": "2024-04-02", "categoryId": ")" +
         kEatingOut + R"("},
        {"id": ")" +
         kCloud + R"(", "name": "Cloud", "amount": "120.00", "currency": "USD",
         "period": "yearly", "categoryId": ")" +
         kWork + R"(", "accountId": ")" + kVisa + R"(",
         "matchText": "CLOUDCO"},
        {"id": ")" +
         kGym + R"(", "name": "Gym", "amount": "5.00", "period": "weekly",
         "status": "paused"},
        {"id": ")" +
         kOld + R"(", "name": "Old TV", "amount": "7.00", "status": "cancelled",
         "cancelledOn": "2024-01-31", "cancellationProtocol": "A-77", "matchText": "oldtv"}],
      "expenses": [
        {"occurredOn": "2024-02-10", "description": "OLDTV monthly", "amount": "7.00"},
        {"occurredOn": "2024-01-05", "description": "CloudCo storage", "amount": "110.40"}]})");
  }
};

// 120 USD a year is 110.40 EUR, 9.20 a month; 5 a week is 21.67 a month.
TEST_F(Subscriptions, ListingWithTotals) {
  // The weekly figure is 5.00 × 52 / 12 = 21.67. Only active rows enter the totals: 9.99 + 9.20 =
  // 19.19 a month, and 19.19 × 12 = 230.28 a year. Gym and Old TV show a monthly amount but add
  // nothing. The rows are expected as active, paused, cancelled, not in the order they were
  // seeded.
  auto r = run({"subscriptions"});
  ASSERT_EQ(r.code, 0) << r.err;
  // One request with an empty query: without flags the command adds no filter of its own.
  EXPECT_EQ(queries("/api/v1/subscriptions"), (std::vector<std::string>{""}));
  EXPECT_EQ(
      r.out,
      textLines({
          "NAME    STATUS                    AMOUNT  MONTHLY  NEXT        CATEGORY         LAST "
          "CHARGE                  ID",
          "Cloud   active                $120.00/yr    €9.20  —           Work (business)  "
          "2024-01-05                   " +
              kCloud,
          "Music   active                  €9.99/mo    €9.99  2024-04-02  Eating out       —    "
          "                        " +
              kMusic,
          "Gym     paused                  €5.00/wk   €21.67  —           —                —    "
          "                        " +
              kGym,
          "Old TV  cancelled 2024-01-31    €7.00/mo    €7.00  —           —                "
          "2024-02-10 after cancelling  " +
              kOld,
          "Active: €19.19 a month (living €9.99 · business €9.20) · €230.28 a year · 2 active",
      }));
  EXPECT_EQ(errLines(r.err), "");

  // The totals stay when the filter matches nothing; a currency without a rate is named.
  seed(R"({"subscriptions": [{"name": "Radio", "amount": "3.00", "currency": "XAU"}]})");
  // The seed leaves Radio as the one subscription. It counts in "1 active", but its 3.00 XAU adds
  // nothing to the sums because it cannot be converted. An empty result is still a success, and
  // the hint goes to standard error so that standard output holds only the totals.
  auto none = run({"subs", "list", "--status", "paused"});
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, textLines({"Active: €0.00 a month (living €0.00 · business €0.00) · €0.00 a "
                                 "year · 1 active",
                                 "No exchange rate (not counted): XAU"}));
  EXPECT_EQ(errLines(none.err),
            "No subscriptions match. See likely ones: budgora subscriptions suggestions\n");
}

TEST_F(Subscriptions, ListingQueryAndJSON) {
  // "--renewing 0" must reach the service as renewingWithin=0; treating zero as "flag not given"
  // would drop it.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--status", "all"}, "status=all"},
      {{"--renewing", "0"}, "renewingWithin=0"},
      {{"--renewing", "14", "--status", "active"}, "renewingWithin=14&status=active"},
  };
  for (const auto& [flags, query] : cases) {
    // The log is emptied for each case, so that the query list compared below belongs to this run
    // alone.
    sb_->clearLog();
    std::vector<std::string> args = {"subscriptions", "list"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back("--json");
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << query << r.err;
    EXPECT_EQ(queries("/api/v1/subscriptions"), (std::vector<std::string>{query}));
    auto doc = jsonx::Decode(r.out);
    ASSERT_TRUE(doc) << r.out;
    // The same 19.19 is expected for every filter: filters narrow the rows, not the totals. The
    // amount is read as a string, with its two decimals kept.
    EXPECT_EQ(jsonx::Str(*doc, "totals", "monthly"), "19.19") << query;
    EXPECT_TRUE(jsonx::Get(*doc, "totals", "not_converted").isArray()) << query;
  }
}

TEST_F(Subscriptions, ShowOne) {
  // The name is typed in lower case and must still find "Old TV".
  auto r = run({"subscriptions", "show", "old tv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, textLines({
                       "Name          Old TV",
                       "Status        cancelled",
                       "Amount        €7.00 monthly",
                       "Monthly       €7.00",
                       "Next renewal  —",
                       "Category      —",
                       "Matches       \"oldtv\"",
                       "Last charge   €7.00 on 2024-02-10",
                       "Cancelled     2024-01-31",
                       "Protocol      A-77",
                       "Warning       charged after it was cancelled",
                       "ID            " + kOld,
                   }));
  // The lookup asks for status=all, since otherwise a cancelled subscription such as this one
  // could be missed.
  EXPECT_EQ(queries("/api/v1/subscriptions"), (std::vector<std::string>{"status=all"}));
  auto cloud = run({"subscriptions", "show", kCloud});
  ASSERT_EQ(cloud.code, 0) << cloud.err;
  // An id goes through the same listing request as a name, and this run is expected to make just
  // one.
  EXPECT_EQ(queries("/api/v1/subscriptions"), (std::vector<std::string>{"status=all"}));
  // Here the monthly figure stays in the subscription's own currency: $120.00 / 12 = $10.00. The
  // listing shows the same subscription as €9.20, converted to euros.
  EXPECT_NE(cloud.out.find("Amount        $120.00 yearly\nMonthly       $10.00\n"),
            std::string::npos)
      << cloud.out;
  EXPECT_NE(cloud.out.find("Category      Work (business)\nAccount       Visa\n"),
            std::string::npos)
      << cloud.out;
  auto gym = run({"subscriptions", "show", "Gym"});
  EXPECT_NE(gym.out.find("Amount        €5.00 weekly\n"), std::string::npos) << gym.out;
}

// Looks for styled fragments rather than whole rows, taking the expected bytes from the ui code
// with colour forced on. The warning after the date is styled apart from the date itself, and the
// id is looked for as its first eight characters, where the piped listing prints it in full.
TEST_F(Subscriptions, ColouredStatuses) {
  auto r = testpty::Run(terminal({"subscriptions"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  for (const std::string& part :
       {t.Green("active"), t.Yellow("paused"), t.Dim("cancelled 2024-01-31"),
        t.Red(" after cancelling"), t.Dim(kOld.substr(0, 8))})
    EXPECT_NE(r->output.find(part), std::string::npos) << part << "\n" << r->output;
}

TEST_F(Subscriptions, WritesSendTheirBodies) {
  struct Case {
    std::vector<std::string> args;
    // An empty body means that the body is not checked. In out, BATCH and NEW are placeholders,
    // filled in after the run because those ids are not known beforehand. The add case sends
    // "$15.99" as "15.99", "usd" as "USD" and the category name as its id. In the edit case
    // "None", "none" and an empty --match all become JSON null, which differs from leaving the key
    // out: cancel without --date sends no cancelledOn at all.
    std::string method, path, body, out;
  } cases[] = {
      {{"add", "Netflix", "$15.99", "--next-renewal", "2024-05-03", "--category", "eating out",
        "--currency", "usd", "--period", "monthly", "--match", "NETFLIX", "--note", "family"},
       "POST",
       "/api/v1/subscriptions",
       R"({"name": "Netflix", "amount": "15.99", "nextRenewal": "2024-05-03",
           "categoryId": ")" +
           kEatingOut + R"(", "currency": "USD", "period": "monthly",
           "matchText": "NETFLIX", "note": "family"})",
       "Saved Netflix · $15.99 monthly\nid NEW · undo: budgora undo BATCH\n"},
      {{"edit", "Music", "--next-renewal", "None", "--match", "", "--account", "none", "--amount",
        "11", "--name", "Tunes", "--category", "none"},
       "PATCH",
       "/api/v1/subscriptions/" + kMusic,
       R"({"name": "Tunes", "amount": "11", "nextRenewal": null, "categoryId": null,
           "accountId": null, "matchText": null})",
       "Saved Tunes\nstatus active · undo: budgora undo BATCH\n"},
      {{"cancel", "Music", "--protocol", "P-1", "--date", "2024-03-01"},
       "PATCH",
       "/api/v1/subscriptions/" + kMusic,
       R"({"status": "cancelled", "cancelledOn": "2024-03-01", "cancellationProtocol": "P-1"})",
       "Cancelled Music\nstatus cancelled · protocol P-1 · undo: budgora undo BATCH\n"},
      {{"cancel", "Music", "--protocol", ""},
       "PATCH",
       "/api/v1/subscriptions/" + kMusic,
       R"({"status": "cancelled", "cancellationProtocol": null})",
       "Cancelled Music\nstatus cancelled · undo: budgora undo BATCH\n"},
      {{"pause", "Music"},
       "PATCH",
       "/api/v1/subscriptions/" + kMusic,
       R"({"status": "paused"})",
       "Paused Music\nstatus paused · undo: budgora undo BATCH\n"},
      {{"resume", "Old TV"},
       "PATCH",
       "/api/v1/subscriptions/" + kOld,
       R"({"status": "active"})",
       "Resumed Old TV\nstatus active · undo: budgora undo BATCH\n"},
      {{"rm", "Gym", "--yes"},
       "DELETE",
       "/api/v1/subscriptions/" + kGym,
       "",
       "Deleted Gym\nundo: budgora undo BATCH\n"},
  };
  for (const auto& k : cases) {
    // Every write changes the ledger, and several cases look up Music by name, so each one needs
    // the starting data again. After the edit case, for example, Music is called Tunes.
    SetUp();
    std::vector<std::string> args = {"subscriptions"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    auto r = run(args);
    const std::string what = k.args[0] + " " + k.args[1];
    ASSERT_EQ(r.code, 0) << what << ": " << r.err;
    // Filtering by method and path leaves out the GET that looks the name up, so exactly one
    // matching write is expected.
    auto seen = sb_->requests(k.method, k.path);
    ASSERT_EQ(seen.size(), 1u) << what;
    if (!k.body.empty()) {
      auto sent = jsonx::DecodeExact(seen[0].body);
      ASSERT_TRUE(sent) << seen[0].body;
      // Both sides go through sorted, so the order in which the command writes its keys does not
      // matter, while a missing or extra key still fails.
      EXPECT_EQ(sorted(*sent), sorted(*jsonx::Decode(k.body))) << what;
    }
    std::string want = k.out;
    // Replaces the first occurrence only, and does nothing when the placeholder is absent, so both
    // calls below can run for every case.
    auto fill = [&](const std::string& key, const std::string& value) {
      if (auto at = want.find(key); at != std::string::npos) want.replace(at, key.size(), value);
    };
    fill("BATCH", lastBatchId());
    // A new subscription is expected at the end of the ledger's list. The lookup runs for every
    // case, but only the add text contains NEW.
    fill("NEW", jsonx::Str(jsonx::List(sb_->ledger(), "subscriptions").back(), "id"));
    EXPECT_EQ(r.out, want) << what;
  }
  // Without --date the service takes today.
  auto stored = jsonx::List(sb_->ledger(), "subscriptions");
  // Brings Music back as an active subscription at index 0, the position read below.
  SetUp();
  ASSERT_EQ(run({"subscriptions", "cancel", "Music"}).code, 0);
  // Only the length is checked: YYYY-MM-DD has 10 characters. Comparing with today's date could
  // fail when the run crosses midnight.
  EXPECT_EQ(jsonx::Str(jsonx::List(sb_->ledger(), "subscriptions")[0], "cancelledOn").size(), 10u);
}

TEST_F(Subscriptions, Suggestions) {
  const std::string month = thisMonth();
  // Gives the first day of the month that lies the given number of months back; a negative number
  // goes forward. From 2024-01, back 2 makes m = -1, which wraps to 11 and gives 2023-11-01. From
  // 2024-12, back -1 makes m = 13 and gives 2025-01-01. Day 1 exists in every month and is not
  // later than today in the current one.
  auto monthBack = [&](int back) {
    int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2)) - back;
    while (m < 1) m += 12, --y;
    while (m > 12) m -= 12, ++y;
    return fmt::format("{:04d}-{:02d}-01", y, m);
  };
  // Three groups of expenses, of which one must be suggested. The podcast is charged in three
  // months running under three spellings that differ only in case, so it counts as one item seen 3
  // times. Music repeats as well but is already a subscription, and Bakery occurs only once. The
  // dates follow the current month, so the data does not grow stale.
  seed(R"({"subscriptions": [{"name": "Music", "amount": "9.99"}], "expenses": [
    {"occurredOn": ")" +
       monthBack(0) + R"(", "description": "PODCAST PLUS", "amount": "4.50",
     "categoryId": ")" +
       kEatingOut + R"("},
    {"occurredOn": ")" +
       monthBack(1) + R"(", "description": "Podcast Plus", "amount": "4.50"},
    {"occurredOn": ")" +
       monthBack(2) + R"(", "description": "podcast plus", "amount": "4.50"},
    {"occurredOn": ")" +
       monthBack(0) + R"(", "description": "Music", "amount": "9.99"},
    {"occurredOn": ")" +
       monthBack(1) + R"(", "description": "Music", "amount": "9.99"},
    {"occurredOn": ")" +
       monthBack(2) + R"(", "description": "Music", "amount": "9.99"},
    {"occurredOn": ")" +
       monthBack(0) + R"(", "description": "Bakery", "amount": "3.00"}]})");
  auto r = run({"subscriptions", "suggestions"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The next charge is expected one month after the last one, which fell on the first of this
  // month.
  const std::string next = monthBack(-1);
  EXPECT_EQ(r.out,
            textLines({"DESCRIPTION   PERIOD    LAST  ON          NEXT        CATEGORY    SEEN",
                       "PODCAST PLUS  monthly  €4.50  " + monthBack(0) + "  " + next +
                           "  Eating out     3",
                       "Save one: budgora subscriptions add <name> <amount> --period monthly "
                       "--match \"<text in the charge>\""}));
  // With no expenses there is nothing to suggest: standard output stays empty, without even a
  // header, and the explanation goes to standard error.
  seed(R"({"expenses": []})");
  auto none = run({"subscriptions", "suggestions"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(errLines(none.err), "No new subscriptions found in your expenses.\n");
}

TEST_F(Subscriptions, ChecksFailBeforeAnyRequest) {
  // -1 and 367 lie just outside the accepted range of 0 to 366. The case with two bad flags fixes
  // the order of the checks: the status is reported before the renewal window.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"list", "--renewing", "-1"}, "--renewing must be 0-366 days"},
      {{"list", "--renewing", "367"}, "--renewing must be 0-366 days"},
      {{"list", "--status", "gone", "--renewing", "400"},
       "--status must be active, paused, cancelled or all"},
      {{"add", "X", "5", "--period", "daily"},
       "--period must be monthly, yearly, weekly or quarterly"},
      {{"add", "X", "5", "--next-renewal", "soon"}, "--next-renewal must be YYYY-MM-DD or none"},
      {{"cancel", "Music", "--date", "today"}, "--date must be YYYY-MM-DD"},
  };
  for (const auto& [args, msg] : cases) {
    sb_->clearLog();
    std::vector<std::string> full = {"subscriptions"};
    full.insert(full.end(), args.begin(), args.end());
    auto r = run(full);
    // The first argument is the subcommand, and the usage line must name the full command, for
    // example "budgora subscriptions list".
    const std::string path = "budgora subscriptions " + args[0];
    EXPECT_EQ(r.code, 2) << msg;
    EXPECT_EQ(errLines(r.err), usageLine(path, msg));
    // The sandbox log must stay empty: a value the command can reject by itself costs no request.
    EXPECT_TRUE(sb_->requests().empty()) << msg;
  }
  // edit looks the name up before its checks: the lookup is the one request.
  const std::pair<std::vector<std::string>, std::string> afterLookup[] = {
      {{"edit", "Music"}, "nothing to change; pass at least one flag"},
      {{"edit", "Music", "--status", "gone"}, "--status must be active, paused or cancelled"},
      {{"edit", "Zed", "--status", "gone"},
       "no subscription \"Zed\"; yours are: Cloud, Music, Gym, Old TV"},
  };
  // The Zed case has both an unknown name and a bad status, and the name must be reported, because
  // the lookup comes first. Its message lists all four names, the cancelled one included, in the
  // order of the listing.
  for (const auto& [args, msg] : afterLookup) {
    sb_->clearLog();
    std::vector<std::string> full = {"subscriptions"};
    full.insert(full.end(), args.begin(), args.end());
    auto r = run(full);
    EXPECT_EQ(r.code, 2) << msg;
    EXPECT_EQ(errLines(r.err), usageLine("budgora subscriptions edit", msg));
    const auto seen = sb_->requests();
    // Exactly one request also proves that no PATCH went out. The check must be fatal, since
    // seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u) << msg;
    EXPECT_EQ(seen[0].method + " " + seen[0].path + "?" + seen[0].rawQuery,
              "GET /api/v1/subscriptions?status=all")
        << msg;
  }
  sb_->clearLog();
  // A name is looked up (every time) before the question; the answer names it as typed.
  auto r = run({"subscriptions", "delete", "music"});
  // Without --yes this run cannot get an answer, so it ends as a usage error that carries the
  // question. "delete" is accepted here just as "rm" is in the write cases.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora subscriptions delete",
                      "Delete the subscription \"music\"? (pass --yes to confirm)"));
  EXPECT_EQ(count("GET", "/api/v1/subscriptions"), 1u);
  auto unknown = run({"subscriptions", "pause", "Zed"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(errLines(unknown.err),
            usageLine("budgora subscriptions pause",
                      "no subscription \"Zed\"; yours are: Cloud, Music, Gym, Old TV"));
  // "2026-02-30" has the right shape, so it passes the command's own check, unlike "soon" above,
  // but it is not a real day. The refusal therefore names the request field nextRenewal instead of
  // the flag, and the exit code is 1 rather than 2.
  auto bad = run({"subscriptions", "edit", "Music", "--next-renewal", "2026-02-30"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(errLines(bad.err),
            "budgora: nextRenewal must be a real day YYYY-MM-DD or null (got \"2026-02-30\")\n");
}

}  // namespace
