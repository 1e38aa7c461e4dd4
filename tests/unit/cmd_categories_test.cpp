// The categories group in-process: names stand for items, and the flags'
// own rules (colour keys, --group against --business, "none" budgets).
#include <gtest/gtest.h>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

// The list that names are looked up in. c2 is archived: the plain list hides it and the hint for
// an unknown name leaves it out, yet --move-to can still name it.
const std::pair<std::string, std::string> kList = {
    "GET categories",
    R"({"items": [{"id": "c1", "name": "Groceries", "colorKey": "groc", "budget": "450",
                   "rules": [{"id": "r1", "text": "Costco"}]},
                  {"id": "c2", "name": "Other", "colorKey": "other", "archived": true}]})"};
// The reply to the PATCH cases. It carries a batchId too, yet their expected output has no undo
// line; only the delete case prints one.
const std::string kOne = R"({"category": {"id": "c1", "name": "Groceries"}, "batchId": "b1"})";

// Each case compares its write and its stdout in full. For the delete, "Groceries" becomes c1 and
// "other" matches Other, so the request is DELETE categories/c1?moveTo=c2. Restore is given the id
// c1 itself, which must resolve as a name does.
TEST(CategoriesGroup, VerbsResolveTheNameAndSendTheirRequest) {
  const struct {
    std::vector<std::string> args;
    std::string write;  // the one request that is not the category list
    std::string out;
  } cases[] = {
      {{"categories", "edit", "groceries", "--budget", "none", "--color", "eat", "--sort", "3"},
       R"(PATCH categories/c1 {"budget":null,"colorKey":"eat","sort":3})",
       "Saved Groceries\n"},
      {{"categories", "edit", "Groceries", "--business"},
       R"(PATCH categories/c1 {"group":"business"})",
       "Saved Groceries\n"},
      {{"categories", "archive", "Groceries"},
       R"(PATCH categories/c1 {"archived":true})",
       "Archived Groceries\n"},
      {{"categories", "restore", "c1"},
       R"(PATCH categories/c1 {"archived":false})",
       "Restored Groceries\n"},
      {{"categories", "delete", "Groceries", "--move-to", "other", "--yes"},
       "DELETE categories/c1?moveTo=c2",
       "Deleted Groceries\nundo: budgora undo b1\n"},
      {{"categories", "rules", "add", "Groceries", "[Costco]"},
       R"(POST categories/c1/rules {"text":"[Costco]"})",
       "Added the rule to Groceries\nrule id r9\n"},
      {{"categories", "rules", "remove", "Groceries", "r1", "--yes"},
       "DELETE categories/c1/rules/r1",
       "Removed the rule\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = {kList,
                {"PATCH categories/c1", kOne},
                {"DELETE categories/c1?moveTo=c2", R"({"ok": true, "batchId": "b1"})"},
                {"POST categories/c1/rules", R"({"rule": {"id": "r9"}, "batchId": "b2"})"},
                {"DELETE categories/c1/rules/r1", R"({"ok": true})"}};
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    std::vector<std::string> writes;
    // The lookup is dropped before comparing, so a case says nothing of how often the list is
    // fetched but fails on a missing, extra or altered write.
    for (const std::string& l : p.lines())
      if (l != "GET categories") writes.push_back(l);
    EXPECT_EQ(writes, std::vector<std::string>{k.write});
    EXPECT_EQ(p.out, k.out);
  }
}

// The first three cases break rules of the flags alone, but an unknown name can be told only once
// the list is fetched, so GETs are allowed and any other method fails.
TEST(CategoriesGroup, RefusalsSendNoWrite) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"categories", "add", "Pets", "--color", "pink"}, "--color must be one of house, groc"},
      {{"categories", "add", "Pets", "--group", "business", "--business"},
       "pass --group or --business, not both"},
      {{"categories", "add", "Pets", "--group", "work"}, "--group must be living or business"},
      {{"categories", "edit", "Groceries"}, "nothing to change; pass at least one flag"},
      {{"categories", "edit", "Pets", "--budget", "5"},
       "no category \"Pets\"; yours are: Groceries"},
      {{"categories", "delete", "Groceries"}, "--yes"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = {kList};
    EXPECT_EQ(p.run(k.args), 2);
    // A fragment is enough: the colour message may name more keys after groc, and the unconfirmed
    // delete need only mention --yes.
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    for (const call& c : p.sent) EXPECT_EQ(c.method, "GET");
  }
}

// kList gives c1 no group and no archived flag, so its row shows the defaults living and false.
// The budget 450 takes its sign from the main currency in the GET me reply, here EUR.
TEST(CategoriesGroup, ListHidesArchivedUnlessAsked) {
  InProcess p;
  p.routes = {kList, {"GET me", R"({"user": {"mainCurrency": "EUR"}})"}};
  ASSERT_EQ(p.run({"categories"}), 0) << p.err;
  EXPECT_EQ(p.out,
            "NAME       BUDGET  GROUP   COLOR  ARCHIVED  RULES  ID\n"
            "Groceries    €450  living  groc   false     1      c1\n"
            "rule r1 (Groceries): Costco\n");
  InProcess all;
  all.routes = p.routes;
  ASSERT_EQ(all.run({"categories", "list", "--archived"}), 0) << all.err;
  EXPECT_NE(all.out.find("Other"), std::string::npos) << all.out;
}

}  // namespace
}  // namespace budgora::cmd
