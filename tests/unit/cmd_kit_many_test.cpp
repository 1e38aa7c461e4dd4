// The kit's pieces for a listing of its own: several reads side by side made
// one document (showMany), and a name reference that clears on add as well.
#include <gtest/gtest.h>

#include "cmd/kit/group.h"
#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

// `path` is the request path, as in POST boxes, and `item` the key that holds the record in the
// answer.
const kit::resource kBox{.noun = "box", .path = "boxes", .item = "box"};

struct fields {
  std::string account;
};

// Ties the flag to a struct member and to the JSON key it is sent under. refOrNull turns a name
// into an id and a clearing word into null. The add command below keeps the table's address, so it
// must outlive the command.
const kit::table<fields> kFields = {
    {.flag = "account",
     .member = &fields::account,
     .help = "its account",
     .key = "accountId",
     .how = kit::rule::refOrNull(nouns::account)},
};

// Relies on the answers having the order of the paths given to showMany, left first, whichever
// arrives first.
jsonx::Value both(const std::vector<jsonx::Value>& answers) {
  jsonx::Object doc;
  doc.set("left", jsonx::Get(answers[0], "n"));
  doc.set("right", jsonx::Get(answers[1], "n"));
  return doc;
}

std::unique_ptr<Command> boxes() {
  return kit::group(kBox, "boxes", "Boxes")
      .list<kit::noFlags>(
          {.own = [](const Context& ctx, const app& a, const Command&,
                     const kit::noFlags&) -> Result<> {
            // The need for a currency adds GET me to the two reads, but only for the text: with
            // --json the merged document is printed as it is and the lookup is skipped.
            return kit::showMany(
                ctx, a, "Loading", {"left", "right"}, kit::need::currency, both,
                [](const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l) {
                  s.out().Println(jsonx::Str(doc, "left") + "+" + jsonx::Str(doc, "right") + " " +
                                  l.currency);
                });
          }},
          "List boxes")
      .add<fields>({.use = "add",
                    .shortHelp = "Add a box",
                    .fields = &kFields,
                    .needs = kit::need::none,
                    .done = [](const kit::screen& s, const jsonx::Value&,
                               const kit::lookups&) { s.done("Added"); }})
      .build();
}

const std::pair<std::string, std::string> kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};

// Holds a route for every request a test here may make, so the list of sent lines alone shows
// which ones were needed.
InProcess boxRun() {
  InProcess p;
  // Adds the group to the real tree, so that it is parsed and run like a built-in one.
  p.extend = [](Command& root) { root.add(boxes()); };
  p.routes = {kMe,
              {"GET left", R"({"n": "1"})"},
              {"GET right", R"({"n": "2"})"},
              {"GET accounts?includeArchived=true", R"({"items": [{"id": "a1", "name": "Main"}]})"},
              {"POST boxes", R"({"box": {}})"}};
  return p;
}

TEST(KitMany, TheReadsGoSideBySideWithTheLookupsAndMakeOneDocument) {
  // The bare group name must behave exactly like its `list` subcommand.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"boxes"}, std::vector<std::string>{"boxes", "list"}}) {
    InProcess p = boxRun();
    EXPECT_EQ(p.run(args), 0) << p.err;
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"GET left", "GET me", "GET right"}));
    EXPECT_EQ(p.out, "1+2 EUR\n");
  }
  // The document needs no currency.
  InProcess j = boxRun();
  EXPECT_EQ(j.run({"boxes", "--json"}), 0) << j.err;
  EXPECT_EQ(j.lines(), (std::vector<std::string>{"GET left", "GET right"}));
  EXPECT_EQ(j.out, "{\n  \"left\": \"1\",\n  \"right\": \"2\"\n}\n");
}

// The first failure in the order of the paths is the one told.
TEST(KitMany, TheFirstPathsFailureIsTold) {
  InProcess p = boxRun();
  // Both reads fail with different statuses and messages, so the one printed shows which was
  // chosen. Nothing may reach the output, not even a half-filled document.
  p.failing = {{"GET left", {404, R"({"error": {"code": "NOT_FOUND", "message": "no left"}})"}},
               {"GET right", {500, R"({"error": {"code": "INTERNAL", "message": "no right"}})"}}};
  EXPECT_EQ(p.run({"boxes"}), 1);
  EXPECT_NE(p.err.find("no left"), std::string::npos) << p.err;
  EXPECT_EQ(p.err.find("no right"), std::string::npos) << p.err;
  EXPECT_EQ(p.out, "");
}

TEST(KitMany, ARefOrNullClearsOnAddWithoutTheList) {
  // A blank value clears just as `none` does, and neither fetches the accounts. `main` finds Main
  // whatever the case, at the cost of that one read. Without the flag the key is left out, which
  // is not the same as null.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"boxes", "add", "--account", "none"}, {R"(POST boxes {"accountId":null})"}},
      {{"boxes", "add", "--account", " "}, {R"(POST boxes {"accountId":null})"}},
      {{"boxes", "add", "--account", "main"},
       {"GET accounts?includeArchived=true", R"(POST boxes {"accountId":"a1"})"}},
      {{"boxes", "add"}, {"POST boxes {}"}},
  };
  for (const auto& [args, sent] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    InProcess p = boxRun();
    EXPECT_EQ(p.run(args), 0) << p.err;
    EXPECT_EQ(p.lines(), sent);
    EXPECT_EQ(p.out, "Added\n");
  }
}

}  // namespace
}  // namespace budgora::cmd
