// The tool catalogue: what "chat/tools" answers and the shapes clients rely on.
#include <gtest/gtest.h>

#include <set>

#include "helpers.h"
#include "sandbox/assistant/tools.h"

namespace budgora::sandbox {
namespace {

using testing::decode;
using testing::Peer;

TEST(Tools, CatalogueIsWellFormed) {
  const jsonx::Value& cat = toolCatalogue();
  const jsonx::Array& tools = jsonx::List(cat, "tools");
  ASSERT_GE(tools.size(), 6u);
  std::set<std::string> names;
  int unavailable = 0;
  for (const jsonx::Value& t : tools) {
    const std::string name = jsonx::Str(t, "name");
    SCOPED_TRACE(name);
    // SCOPED_TRACE adds the tool's name to each failure in this round, since the checks themselves
    // do not say which entry they looked at.
    EXPECT_FALSE(name.empty());
    // insert reports false in second when the name is already there. Names must be unique because
    // findTool returns the first match.
    EXPECT_TRUE(names.insert(name).second) << "duplicate name";
    EXPECT_FALSE(jsonx::Str(t, "description").empty());
    EXPECT_EQ(jsonx::Str(t, "input_schema", "type"), "object");
    EXPECT_NE(jsonx::Obj(t, "input_schema", "properties"), nullptr);
    ASSERT_TRUE(jsonx::Get(t, "available").isBool());
    EXPECT_TRUE(jsonx::Get(t, "requires").isNull() || jsonx::Get(t, "requires").isString());
    if (!jsonx::Bool(t, "available")) ++unavailable;
    // A strict schema names every property as required.
    const jsonx::Object* props = jsonx::Obj(t, "input_schema", "properties");
    for (const auto& [key, _] : *props) {
      bool listed = false;
      for (const jsonx::Value& r : jsonx::List(t, "input_schema", "required"))
        listed = listed || jsonx::Str(r) == key;
      EXPECT_TRUE(listed) << key << " is not required";
    }
  }
  // The one tool marked unavailable is stage_statement_import. Adding another means changing this
  // number.
  EXPECT_EQ(unavailable, 1);
  // The limit is a JSON number in the catalogue, and Str gives it as text.
  EXPECT_EQ(jsonx::Str(cat, "limits", "max_batch_calls"), "50");
  // Compares addresses, not contents: findTool must point into the shared catalogue, and
  // add_expense must stay its first entry.
  EXPECT_EQ(findTool("add_expense"), &tools.front());
  EXPECT_EQ(findTool("no_such_tool"), nullptr);
}

// The client's help texts name these tools; a name the catalogue does not
// have sends whoever follows the help to "no tool named".
TEST(Tools, TheNamesTheClientGivesAreListed) {
  for (const char* name : {"add_expense", "add_expenses", "start_statement_import"})
    EXPECT_NE(findTool(name), nullptr) << name;
}

TEST(Tools, RouteAnswersTheCatalogueToASignedInCaller) {
  auto sb = testing::start();
  ASSERT_TRUE(sb);
  Peer peer(sb->baseURL());
  auto anon = peer.cli.Get("/api/v1/chat/tools");
  ASSERT_TRUE(anon);
  // The catalogue is not public: without a token the route answers 401.
  EXPECT_EQ(anon->status, 401);

  auto tok = sb->issueTokens();
  ASSERT_TRUE(tok) << tok.error().message();
  auto r = peer.getAuthorized("/api/v1/chat/tools", tok->accessToken);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  jsonx::Value doc = decode(r->body);
  // The route sends raw text while toolCatalogue() is parsed, so this ties the two together.
  EXPECT_EQ(doc, toolCatalogue());
  // The properties arrive in the order they are written, not sorted.
  const jsonx::Object* props =
      jsonx::Obj(jsonx::List(doc, "tools").front(), "input_schema", "properties");
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->members().front().first, "amount");
  // This is the check that tells written order from sorted order: sorted, "amount" would still be
  // first, but "occurred_on" would be last.
  EXPECT_EQ(props->members().back().first, "currency");
}

}  // namespace
}  // namespace budgora::sandbox
