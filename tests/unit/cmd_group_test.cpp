// A group declared on the kit: what each verb sends, what it prints, and the
// lookups its printer needs fetched beside the main request.
#include <gtest/gtest.h>

#include <algorithm>

#include "cmd/kit/group.h"
#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

// A resource for these tests alone. The path starts each request, as in `widgets/w1`, and the item
// is the member that wraps a single widget in an answer.
const kit::resource kWidget{.noun = "widget", .path = "widgets", .item = "widget"};
// The order shows in the texts: `small, large` in the help and `small or large` in the error. It
// has to stand above kFields, because globals in one file are initialized from top to bottom and
// the table reads it.
const std::vector<std::string> kSizes = {"small", "large"};

// What the list flags fill in. The page part is bound by bindPage and also named in `.page`, which
// is how the kit finds the limit and cursor.
struct filters {
  std::string size;
  kit::pageFlags page;
};
// Shared by add and edit; a row's verbs in kFields decide which of the two gets the flag.
struct fields {
  std::string name, size, account, note;
  bool shiny = false;
};

// Each row ties a flag to its member, its JSON key and the rule that turns the text into a value.
// `--account Main` becomes "accountId":"a1" and `none` becomes null, an empty --note becomes null,
// and --shiny becomes "finish":"shiny". Rows without verbs serve both add and edit.
const kit::table<fields> kFields = {
    {.flag = "size",
     .member = &fields::size,
     .help = "size: {choices}",
     .key = "size",
     .how = kit::rule::oneOf(kSizes)},
    {.flag = "account",
     .member = &fields::account,
     .help = "its account",
     .key = "accountId",
     .how = kit::rule::ref(nouns::account)},
    {.flag = "note",
     .member = &fields::note,
     .help = "a note",
     .key = "note",
     .how = kit::rule::nullable()},
    {.flag = "shiny",
     .member = &fields::shiny,
     .help = "polished",
     .key = "finish",
     .how = kit::rule::when("shiny"),
     .verbs = kit::on::add},
    {.flag = "name",
     .member = &fields::name,
     .help = "new name",
     .key = "name",
     .how = kit::rule::raw(),
     .verbs = kit::on::edit},
};

// Gets the widget already taken out of its wrapper, so it reads `name` directly. A lookup that
// failed leaves an empty string here, not an error.
void printWidget(const kit::screen& s, const jsonx::Value& w, const kit::lookups& l) {
  s.out().Println(fmt::format("{} in {} · {}", jsonx::Str(w, "name"),
                              l.accountName(jsonx::Str(w, "accountId")), l.currency));
}

// Declares the whole group in one chain, one call for each verb, and build() hands over the
// finished command. The kit does the sending; the lambdas only add what differs for widgets.
std::unique_ptr<Command> widgets() {
  using kit::need;
  return kit::group(kWidget, "widgets", "Widgets")
      .list<filters>(
          {.label = "Loading widgets",
           .bind =
               [](Command& c, filters& f) {
                 c.flag(f.size, "size", "only this size");
                 kit::bindPage(c, f.page);
               },
           .path = [](const Context&, const app&, const Command&,
                      const filters& f) -> Result<std::string> {
             // Adds only the size. The page limit is put on afterwards by the kit, so `--size
             // small` is sent as `widgets?size=small&limit=50`.
             return "widgets" + query({"size", f.size});
           },
           .page = &filters::page,
           .needs = need::currency,
           .print =
               [](const kit::screen& s, const jsonx::Value& page, const kit::lookups& l) {
                 // The currency is there because this verb asks for it in `.needs`; accounts are
                 // not asked for, so listing sends `GET me` and no accounts request.
                 for (const jsonx::Value& w : jsonx::List(page, "items"))
                   s.out().Println(jsonx::Str(w, "name") + " " + l.currency);
               }},
          "List widgets")
      .get({.shortHelp = "Show a widget",
            .needs = need::currency | need::accounts,
            .print = printWidget})
      .add<fields>({.use = "add <name>",
                    .shortHelp = "Add a widget",
                    .fields = &kFields,
                    .args = exactly(1),
                    .finish = [](const fields&, const std::vector<std::string>& args,
                                 jsonx::Object& body) -> Result<> {
                      // The name comes from the argument and not from a flag, as its row in
                      // kFields is for edit only. exactly(1) guarantees that args[0] exists.
                      body.set("name", args[0]);
                      return {};
                    },
                    .done =
                        [](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l) {
                          // Unlike printWidget this receives the whole answer, so it goes through
                          // `widget` to reach the name. undoHint needs the whole answer too: its
                          // batchId b1 becomes `undo: budgora undo b1`.
                          s.done("Added " + jsonx::Str(v, "widget", "name") + " " + l.currency,
                                 undoHint(v));
                        }})
      .edit<fields>(
          {.shortHelp = "Change a widget", .fields = &kFields, .done = kit::saved("widget")})
      .remove("Delete widgets")
      .action({.use = "archive <id>",
               .shortHelp = "Archive a widget",
               .label = "Archiving",
               .suffix = "/archive",
               .question = "Archive widget {}?",
               .done = [](const kit::screen& s, const jsonx::Value&, const kit::lookups&,
                          const std::vector<std::string>& args) { s.done("Archived " + args[0]); }})
      .build();
}

const std::pair<std::string, std::string> kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};
// Two accounts, so that printing a2 as Visa shows the id was matched and not just the first entry
// taken.
const std::pair<std::string, std::string> kAccounts = {
    "GET accounts?includeArchived=true",
    R"({"items": [{"id": "a1", "name": "Main"}, {"id": "a2", "name": "Visa"}]})"};

// Gives a run with the widgets group added to the root and the two lookups answered. Tests add the
// route for the main request themselves.
InProcess widgetRun() {
  InProcess p;
  p.extend = [](Command& root) { root.add(widgets()); };
  p.routes = {kMe, kAccounts};
  return p;
}

// Runs one command for each case and compares its requests and its output in full. The id `w/1`
// must be escaped to `w%2F1`, or its slash would split the path. Editing with `--account none`
// sends no accounts request, as there is no name to resolve, and archive prints no looked-up
// names, so it sends the POST alone.
TEST(Group, EachVerbSendsItsRequestAndPrintsWithItsLookups) {
  struct Case {
    std::vector<std::string> args;
    std::pair<std::string, std::string> answer;
    std::vector<std::string> sent;  // sorted: the lookups go beside the main request
    std::string out;
  } cases[] = {
      {{"widgets", "--size", "small"},
       {"GET widgets?size=small&limit=50", R"({"items": [{"name": "Cog"}], "nextCursor": ""})"},
       {"GET me", "GET widgets?size=small&limit=50"},
       "Cog EUR\n"},
      {{"widgets", "get", "w/1"},
       {"GET widgets/w%2F1", R"({"widget": {"name": "Cog", "accountId": "a2"}})"},
       {"GET accounts?includeArchived=true", "GET me", "GET widgets/w%2F1"},
       "Cog in Visa · EUR\n"},
      {{"widgets", "add", "Cog", "--size", "large", "--account", "Main", "--shiny"},
       {"POST widgets", R"({"widget": {"name": "Cog"}, "batchId": "b1"})"},
       {"GET accounts?includeArchived=true", "GET me",
        R"(POST widgets {"accountId":"a1","finish":"shiny","name":"Cog","size":"large"})"},
       "Added Cog EUR\nundo: budgora undo b1\n"},
      {{"widgets", "edit", "w1", "--note", "", "--account", "none"},
       {"PATCH widgets/w1",
        R"({"widget": {"description": "Cog", "amount": "2"}, "batchId": "b2"})"},
       {"GET me", R"(PATCH widgets/w1 {"accountId":null,"note":null})"},
       "Saved Cog · €2\nundo: budgora undo b2\n"},
      {{"widgets", "archive", "w1", "--yes"},
       {"POST widgets/w1/archive", R"({"ok": true})"},
       {"POST widgets/w1/archive"},
       "Archived w1\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[1]);
    InProcess p = widgetRun();
    p.routes.push_back(k.answer);
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
    EXPECT_EQ(p.out, k.out);
  }
}

// Each case must end with code 2 and without a write. A bad size is refused before any request; an
// unknown account name needs the accounts lookup first, so that GET is expected but no POST
// follows.
TEST(Group, ChecksAndNamesFailBeforeTheWrite) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> sent;
  } cases[] = {
      {{"widgets", "add", "Cog", "--size", "huge"}, "--size must be small or large", {}},
      {{"widgets", "add", "Cog", "--account", "Nope"},
       "no account \"Nope\"",
       {"GET accounts?includeArchived=true"}},
      {{"widgets", "edit", "w1"}, "nothing to change; pass at least one flag", {}},
      {{"widgets", "edit", ".."}, "", {}},
      {{"widgets", "archive", "w1"}, "--yes", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.back());
    InProcess p = widgetRun();
    EXPECT_EQ(p.run(k.args), 2) << p.err;
    // An empty expected text is found in any output, so for the id `..` the exit code and the
    // empty request list are what is checked.
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
  }
}

// The main request's failure is the one reported; a lookup that failed only
// leaves its name out.
TEST(Group, TheMainFailureWinsAndAFailedLookupLeavesItsFieldEmpty) {
  // Both the widget and the currency requests fail here; the exit code 1 and the message must come
  // from the 404 on the widget, with no trace of the 500.
  InProcess p = widgetRun();
  p.failing = {
      {"GET widgets/w1", {404, R"({"error": {"code": "NOT_FOUND", "message": "no widget w1"}})"}},
      {"GET me", {500, R"({"error": {"code": "INTERNAL", "message": "down"}})"}}};
  EXPECT_EQ(p.run({"widgets", "get", "w1"}), 1);
  EXPECT_NE(p.err.find("no widget w1"), std::string::npos) << p.err;
  EXPECT_EQ(p.err.find("down"), std::string::npos) << p.err;

  InProcess q = widgetRun();
  // Replaces the routes from widgetRun so that `GET me` has no good answer left, only the failure
  // set below. The account name still arrives; the currency is empty, which leaves the output
  // ending in a space after the dot.
  q.routes = {kAccounts, {"GET widgets/w1", R"({"widget": {"name": "Cog", "accountId": "a1"}})"}};
  q.failing = {{"GET me", {500, R"({"error": {"code": "INTERNAL", "message": "down"}})"}}};
  EXPECT_EQ(q.run({"widgets", "get", "w1"}), 0) << q.err;
  EXPECT_EQ(q.out, "Cog in Main · \n");
}

// A document needs no names: --json sends the main request alone.
TEST(Group, JsonSendsNoLookups) {
  // `get` declares that it needs the currency and the accounts, yet with --json neither is
  // requested, and the answer is printed with its `widget` wrapper, indented by two spaces.
  InProcess p = widgetRun();
  p.routes.push_back({"GET widgets/w1", R"({"widget": {"name": "Cog"}})"});
  EXPECT_EQ(p.run({"widgets", "get", "w1", "--json"}), 0) << p.err;
  EXPECT_EQ(p.lines(), std::vector<std::string>{"GET widgets/w1"});
  EXPECT_EQ(p.out, "{\n  \"widget\": {\n    \"name\": \"Cog\"\n  }\n}\n");
}

// `{choices}` in the size row is filled from kSizes, and the verbs of a row decide which help page
// shows it: `name` on edit, `shiny` on add.
TEST(Group, HelpComesFromTheTable) {
  InProcess p = widgetRun();
  EXPECT_EQ(p.run({"widgets", "add", "--help"}), 0);
  EXPECT_NE(p.out.find("size: small, large"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("new name"), std::string::npos) << p.out;  // edit only
  InProcess e = widgetRun();
  EXPECT_EQ(e.run({"widgets", "edit", "--help"}), 0);
  EXPECT_NE(e.out.find("new name"), std::string::npos) << e.out;
  EXPECT_EQ(e.out.find("polished"), std::string::npos) << e.out;  // add only
}

}  // namespace
}  // namespace budgora::cmd
