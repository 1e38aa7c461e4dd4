// The subscriptions group in-process: each command line's requests (a name
// looked up, the lookups a printer needs beside the main request), and each
// answer's text.
#include <gtest/gtest.h>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

using route = std::pair<std::string, std::string>;

// A route pairs a request with the body that answers it. The main currency is used for amounts
// that come without one, such as a suggestion's "4.5", printed as €4.5, or the last charge of a
// subscription kept in USD.
const route kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};
// The ids here turn into names in the output, and names turn into ids in the requests: "leisure"
// is sent as c1, and c2 is printed as Work.
const route kCategories = {
    "GET categories",
    R"({"items": [{"id": "c1", "name": "Leisure"}, {"id": "c2", "name": "Work"}]})"};
// The last four digits also identify an account, so --account 1412 is sent as a1.
const route kAccounts = {"GET accounts?includeArchived=true",
                         R"({"items": [{"id": "a1", "name": "Visa", "last4": "1412"}]})"};
// Name lookups read this list, which is asked for with status=all and so is not narrowed to active
// subscriptions. Case does not matter: "music" finds s1.
const route kNames = {"GET subscriptions?status=all",
                      R"({"items": [{"id": "s1", "name": "Music"}, {"id": "s2", "name": "Gym"}]})"};

const std::string kUUID = "d0000000-0000-4000-8000-000000000009";

using Case = textCase;

// Runs each case with the four shared lists added to its own answers. A case holds the command
// line, its answers, the requests expected, then the text for stdout and for stderr. The expected
// requests stand in text order, not in the order sent: rm lists its DELETE before the GET that had
// to find the id.
void runAll(const std::vector<Case>& cases) {
  expectTexts(cases, {kMe, kCategories, kAccounts, kNames});
}

// A change's answer: `status`, and a protocol that shows only once cancelled.
std::string changed(std::string_view name, std::string_view status) {
  // Doubled braces are fmt's way to write a literal one, so only the two {} are filled, name
  // first. The id stays s1 even for Gym, which does no harm because the done lines print the name,
  // status and batch but no id.
  return fmt::format(
      R"({{"subscription": {{"id": "s1", "name": "{}", "status": "{}",
          "cancellationProtocol": "A-77"}}, "batchId": "b1"}})",
      name, status);
}

// Show leaves out lines that have nothing to say, such as Matches, Last charge and Note for Gym,
// but keeps Next renewal and Category with a dash. Cancelled and Protocol appear for the cancelled
// subscription even when blank, and are absent for the active one.
TEST(SubscriptionsGroup, ListingsAndShow) {
  // The figures agree with each other: 9.99 + 9.20 = 19.19 a month, and 19.19 × 12 = 230.28 a
  // year. The footer takes them from the answer and does not add up rows, which is why the empty
  // listing prints the same footer.
  const std::string totals =
      R"("totals": {"currency": "EUR", "monthly": "19.19", "living": "9.99",
          "business": "9.20", "yearly": "230.28", "count": 2, "notConverted": ["XAU", "XAG"]})";
  // Each row of the first listing covers one fallback. Music is the ordinary row. Cloud has an
  // empty monthlyMain, shown as a dash, its group after the category, and a last charge marked as
  // coming after the cancellation. Radio has a status and a period outside the known ones, both
  // printed as they came, and a category id missing from the list, shown as a dash.
  runAll({
      {{"subscriptions"},
       {{"GET subscriptions",
         R"({"items": [
            {"id": "s1", "name": "Music", "status": "active", "amount": "9.99",
             "currency": "EUR", "period": "monthly", "monthlyMain": "9.99",
             "nextRenewal": "2027-02-02", "categoryId": "c1"},
            {"id": "s3", "name": "Cloud", "status": "cancelled", "cancelledOn": "2027-01-03",
             "amount": "120", "currency": "USD", "period": "yearly", "monthlyMain": "",
             "categoryId": "c2", "group": "business",
             "lastCharge": {"on": "2027-01-20", "amount": "110"}, "chargedAfterCancel": true},
            {"id": "s4", "name": "Radio", "status": "odd", "amount": "1", "currency": "EUR",
             "period": "daily", "categoryId": "gone"}], )" +
             totals + "}"}},
       {"GET categories", "GET subscriptions"},
       "NAME   STATUS                  AMOUNT  MONTHLY  NEXT        CATEGORY         "
       "LAST CHARGE                  ID\n"
       "Music  active                €9.99/mo    €9.99  2027-02-02  Leisure          —       "
       "                     s1\n"
       "Cloud  cancelled 2027-01-03   $120/yr        —  —           Work (business)  "
       "2027-01-20 after cancelling  s3\n"
       "Radio  odd                   €1/daily        —  —           —                —       "
       "                     s4\n"
       "Active: €19.19 a month (living €9.99 · business €9.20) · €230.28 a year · 2 active\n"
       "No exchange rate (not counted): XAU, XAG\n",
       ""},
      // The totals stay when nothing matches; a given --renewing 0 is sent.
      {{"subs", "list", "--status", "all", "--renewing", "0"},
       {{"GET subscriptions?renewingWithin=0&status=all", R"({"items": [], )" + totals + "}"}},
       {"GET categories", "GET subscriptions?renewingWithin=0&status=all"},
       "Active: €19.19 a month (living €9.99 · business €9.20) · €230.28 a year · 2 active\n"
       "No exchange rate (not counted): XAU, XAG\n",
       "No subscriptions match. See likely ones: budgora subscriptions suggestions\n"},
      // The name first; then the item beside the currency, categories and accounts.
      {{"subscriptions", "show", "music"},
       {{"GET subscriptions/s1",
         R"({"subscription": {"id": "s1", "name": "Music", "status": "cancelled",
             "amount": "9.99", "currency": "USD", "period": "weekly", "monthlyAmount": "43.29",
             "categoryId": "c2", "group": "business", "accountId": "a1",
             "matchText": "MUSICCO", "lastCharge": {"on": "2027-01-20", "amount": "9.20"},
             "cancelledOn": "", "chargedAfterCancel": true, "note": "family"}})"}},
       {"GET accounts?includeArchived=true", "GET categories", "GET me", "GET subscriptions/s1",
        "GET subscriptions?status=all"},
       "Name          Music\n"
       "Status        cancelled\n"
       "Amount        $9.99 weekly\n"
       "Monthly       $43.29\n"
       "Next renewal  —\n"
       "Category      Work (business)\n"
       "Account       Visa\n"
       "Matches       \"MUSICCO\"\n"
       "Last charge   €9.20 on 2027-01-20\n"
       "Cancelled     —\n"
       "Protocol      —\n"
       "Warning       charged after it was cancelled\n"
       "Note          family\n"
       "ID            s1\n",
       ""},
      // An id is taken as it is (no list); an account the list does not know
      // shows its id.
      {{"subscriptions", "show", kUUID},
       {{"GET subscriptions/" + kUUID,
         R"({"subscription": {"id": "s9", "name": "Gym", "status": "active", "amount": "5",
             "currency": "EUR", "period": "monthly", "monthlyAmount": "5",
             "nextRenewal": "2027-02-01", "accountId": "a9"}})"}},
       {"GET accounts?includeArchived=true", "GET categories", "GET me",
        "GET subscriptions/" + kUUID},
       "Name          Gym\n"
       "Status        active\n"
       "Amount        €5 monthly\n"
       "Monthly       €5\n"
       "Next renewal  2027-02-01\n"
       "Category      —\n"
       "Account       a9\n"
       "ID            s9\n",
       ""},
      {{"subscriptions", "suggestions"},
       {{"GET subscriptions/suggestions",
         R"({"items": [{"description": "PODCAST PLUS", "period": "monthly", "amount": "4.5",
             "lastOn": "2027-01-04", "nextExpected": "", "categoryId": "c1", "count": 3}]})"}},
       {"GET categories", "GET me", "GET subscriptions/suggestions"},
       "DESCRIPTION   PERIOD   LAST  ON          NEXT  CATEGORY  SEEN\n"
       "PODCAST PLUS  monthly  €4.5  2027-01-04  —     Leisure      3\n"
       "Save one: budgora subscriptions add <name> <amount> --period monthly --match "
       "\"<text in the charge>\"\n",
       ""},
  });
}

// A flag that is not given leaves its key out of the body, while a cleared one is sent as null,
// and the two must stay distinct: cancel without --protocol would send no cancellationProtocol,
// but --protocol "" sends null. The undo hint needs a batchId, so the Gym answer without one ends
// at "id s6".
TEST(SubscriptionsGroup, WritesAndTheirDoneLines) {
  // Typed values are tidied before they are sent: "$15.99" and "€11" lose their sign, "usd"
  // becomes "USD" and "NONE" counts as none. The done lines use the name in the answer, so the
  // edit of Music says "Saved Tunes"; rm has only a batchId to go by and repeats the typed
  // "music".
  runAll({
      // "none" and blank clear on add too, and need no list.
      {{"subscriptions", "add", "Netflix", "$15.99", "--category", "none", "--account", " ",
        "--period", "yearly", "--next-renewal", "NONE", "--match", "", "--note", "x", "--currency",
        "usd"},
       {{"POST subscriptions",
         R"({"subscription": {"id": "s5", "name": "Netflix", "amount": "15.99",
             "currency": "USD", "period": "yearly"}, "batchId": "b1"})"}},
       {R"(POST subscriptions {"accountId":null,"amount":"15.99","categoryId":null,"currency":"USD","matchText":null,"name":"Netflix","nextRenewal":null,"note":"x","period":"yearly"})"},
       "Saved Netflix · $15.99 yearly\nid s5 · undo: budgora undo b1\n",
       ""},
      {{"subscriptions", "add", "Gym", "5", "--category", "leisure", "--account", "1412"},
       {{"POST subscriptions",
         R"({"subscription": {"id": "s6", "name": "Gym", "amount": "5", "currency": "EUR",
             "period": "monthly"}})"}},
       {"GET accounts?includeArchived=true", "GET categories",
        R"(POST subscriptions {"accountId":"a1","amount":"5","categoryId":"c1","name":"Gym"})"},
       "Saved Gym · €5 monthly\nid s6\n",
       ""},
      {{"subscriptions", "edit", "Music", "--name", "Tunes", "--amount", "€11", "--status",
        "paused", "--category", "none", "--next-renewal", "2027-02-30"},
       {{"PATCH subscriptions/s1", changed("Tunes", "paused")}},
       {"GET subscriptions?status=all",
        R"(PATCH subscriptions/s1 {"amount":"11","categoryId":null,"name":"Tunes","nextRenewal":"2027-02-30","status":"paused"})"},
       "Saved Tunes\nstatus paused · undo: budgora undo b1\n",
       ""},
      {{"subscriptions", "cancel", "Music", "--date", "2027-01-31", "--protocol", "A-77"},
       {{"PATCH subscriptions/s1", changed("Music", "cancelled")}},
       {"GET subscriptions?status=all",
        R"(PATCH subscriptions/s1 {"cancellationProtocol":"A-77","cancelledOn":"2027-01-31","status":"cancelled"})"},
       "Cancelled Music\nstatus cancelled · protocol A-77 · undo: budgora undo b1\n",
       ""},
      {{"subscriptions", "cancel", "Music", "--protocol", ""},
       {{"PATCH subscriptions/s1", changed("Music", "cancelled")}},
       {"GET subscriptions?status=all",
        R"(PATCH subscriptions/s1 {"cancellationProtocol":null,"status":"cancelled"})"},
       "Cancelled Music\nstatus cancelled · protocol A-77 · undo: budgora undo b1\n",
       ""},
      {{"subscriptions", "pause", "gym"},
       {{"PATCH subscriptions/s2", changed("Gym", "paused")}},
       {"GET subscriptions?status=all", R"(PATCH subscriptions/s2 {"status":"paused"})"},
       "Paused Gym\nstatus paused · undo: budgora undo b1\n",
       ""},
      {{"subscriptions", "resume", "Music"},
       {{"PATCH subscriptions/s1", changed("Music", "active")}},
       {"GET subscriptions?status=all", R"(PATCH subscriptions/s1 {"status":"active"})"},
       "Resumed Music\nstatus active · undo: budgora undo b1\n",
       ""},
      {{"subscriptions", "rm", "music", "--yes"},
       {{"DELETE subscriptions/s1", R"({"batchId": "b3"})"}},
       {"DELETE subscriptions/s1", "GET subscriptions?status=all"},
       "Deleted music\nundo: budgora undo b3\n",
       ""},
  });
}

// The usage errors in their order: the flags before anything is sent, except
// that edit looks the name up first.
TEST(SubscriptionsGroup, RefusalsInTheirOrder) {
  // Cases with two faults fix which one is named. A bad --status goes before a bad --renewing, a
  // bad --period before an unknown category, and an unknown category before an unknown account, so
  // the accounts list is never requested there. For edit, the missing name "Zed" is named ahead of
  // its bad --status.
  const struct {
    std::vector<std::string> args;
    // Only a part of stderr, looked for with find.
    std::string err;
    // What had gone out before the refusal. None of these is a write: even delete stops at its
    // question, after the name was looked up.
    std::vector<std::string> sent;
  } cases[] = {
      {{"subscriptions", "--renewing", "-1"}, "--renewing must be 0-366 days", {}},
      {{"subscriptions", "list", "--renewing", "367"}, "--renewing must be 0-366 days", {}},
      {{"subscriptions", "--status", "gone", "--renewing", "400"},
       "--status must be active, paused, cancelled or all",
       {}},
      {{"subscriptions", "add", "X", "5", "--period", "daily", "--category", "Nope"},
       "--period must be monthly, yearly, weekly or quarterly",
       {}},
      {{"subscriptions", "add", "X", "5", "--next-renewal", "soon", "--category", "Nope"},
       "--next-renewal must be YYYY-MM-DD or none",
       {}},
      {{"subscriptions", "add", "X", "5", "--category", "Nope", "--account", "Nope"},
       "no category \"Nope\"",
       {"GET categories"}},
      {{"subscriptions", "cancel", "Zed", "--date", "today"}, "--date must be YYYY-MM-DD", {}},
      {{"subscriptions", "edit", "Music"},
       "nothing to change; pass at least one flag",
       {"GET subscriptions?status=all"}},
      {{"subscriptions", "edit", "Zed", "--status", "gone"},
       "no subscription \"Zed\"",
       {"GET subscriptions?status=all"}},
      {{"subscriptions", "edit", "Music", "--status", "gone", "--period", "daily"},
       "--status must be active, paused or cancelled",
       {"GET subscriptions?status=all"}},
      {{"subscriptions", "delete", "Music"},
       "Delete the subscription \"Music\"? (pass --yes to confirm)",
       {"GET subscriptions?status=all"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    // A new instance per case keeps the requests of one command line out of the next one's list.
    InProcess p;
    // The lists are offered even where no request is expected, so it is sent that proves a flag
    // was refused early, not a missing answer.
    p.routes = {kNames, kCategories, kAccounts};
    // An unknown name and an unconfirmed delete count as usage errors too, with the same code 2 as
    // a bad flag.
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
  }
}

}  // namespace
}  // namespace budgora::cmd
