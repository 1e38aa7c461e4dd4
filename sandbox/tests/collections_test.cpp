// The collection registry's generic operations, on a made-up paged collection
// ordered by name, the way a new collection would register.
#include <gtest/gtest.h>

#include "sandbox/ledger/collections.h"

namespace budgora::sandbox::testing {
namespace {

// Builds the description of a collection that the generic functions work from: readItems fills in
// defaults and checks each item, findItem looks one up by id, and listItems filters, orders and
// pages. The tests pass it to those functions directly, with no server or ledger. The parts depend
// on each other: the validate and filter callbacks read members without a null check, which holds
// only because the defaults have been filled in before they run.
CollectionSpec incomeLike() {
  CollectionSpec s;
  s.name = "income";
  s.singular = "income";
  s.nameField = "label";
  // The defaults also settle the types. Nothing else in the spec says that archived is a boolean,
  // and yet a text is refused for it below.
  s.defaults = {{"status", "expected"}, {"archived", false}};
  s.validate = [](const jsonx::Object& item) -> Result<> {
    if (item.find("status")->asString()->empty()) return fail("status must not be empty");
    return {};
  };
  s.filter = [](const Query& q) -> Keep {
    // A null Keep means that no item is filtered out. Only the presence of the parameter counts,
    // whatever its value.
    if (q.contains("includeArchived")) return nullptr;
    return [](const jsonx::Object& i) { return !*i.find("archived")->asBool(); };
  };
  s.order = [](const jsonx::Object& a, const jsonx::Object& b) {
    return *a.find("label")->asString() < *b.find("label")->asString();
  };
  s.paged = true;
  return s;
}

// The text must be a JSON array of valid items. A refused list fails the test through EXPECT and
// gives back no items.
Items seeded(const CollectionSpec& spec, const char* text) {
  auto doc = jsonx::Decode(text);
  EXPECT_TRUE(doc && doc->asArray());
  auto items = readItems(spec, *doc->asArray());
  EXPECT_TRUE(items) << (items ? "" : items.error().message());
  return items ? *items : Items();
}

std::vector<std::string> labels(const jsonx::Array& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(jsonx::Str(i, "label"));
  return out;
}

TEST(Collections, ReadItemsCompletesAndRefuses) {
  const CollectionSpec spec = incomeLike();
  Items items = seeded(spec, R"([{"id": "i1", "label": "Pay"}, {"label": "Rent"}])");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(jsonx::Str(jsonx::Value(items[0]), "status"), "expected");
  // The second item came without an id and was given one.
  EXPECT_FALSE(jsonx::Str(jsonx::Value(items[1]), "id").empty());
  // Compared by address: findItem points at the item inside the list and makes no copy, so the
  // pointer holds only while the list is unchanged.
  EXPECT_EQ(findItem(items, "i1"), &items[0]);
  EXPECT_EQ(findItem(items, "nope"), nullptr);

  // The whole message is compared. It starts with the collection's name and the item's position
  // from zero; for a repeated id, that is the position of the second one.
  const std::pair<const char*, const char*> bad[] = {
      {R"([5])", "income[0]: must be an object"},
      {R"([{"id": 7, "label": "x"}])", "income[0]: id must be a non-empty text"},
      {R"([{"id": "a", "label": "x"}, {"id": "a", "label": "y"}])",
       "income[1]: repeats the id \"a\""},
      {R"([{"id": "a"}])", "income[0]: label is required"},
      {R"([{"label": "x", "archived": "no"}])", "income[0]: archived must be true or false"},
      {R"([{"label": "x", "status": ""}])", "income[0]: status must not be empty"},
  };
  for (const auto& [text, want] : bad) {
    auto doc = jsonx::Decode(text);
    ASSERT_TRUE(doc);
    auto r = readItems(spec, *doc->asArray());
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message(), want);
  }
}

TEST(Collections, ListingFiltersOrdersAndPages) {
  const CollectionSpec spec = incomeLike();
  // Given out of order, with the archived item in the middle, so that neither the order nor the
  // filter can pass by luck.
  Items items = seeded(spec, R"([{"id": "d", "label": "D"}, {"id": "b", "label": "B"},
      {"id": "x", "label": "X", "archived": true}, {"id": "a", "label": "A"},
      {"id": "c", "label": "C"}])");
  auto page = listItems(spec, items, {{"limit", "2"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(labels(page->items), (std::vector<std::string>{"A", "B"}));
  ASSERT_FALSE(page->nextCursor.empty());
  // Copied because page is assigned again below, and the first cursor is used several more times.
  const std::string cursor = page->nextCursor;
  page = listItems(spec, items, {{"limit", "2"}, {"cursor", cursor}});
  ASSERT_TRUE(page);
  EXPECT_EQ(labels(page->items), (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(page->nextCursor, "");  // the archived one is not listed
  page = listItems(spec, items, {{"includeArchived", "1"}, {"limit", "2"}, {"cursor", cursor}});
  ASSERT_TRUE(page);
  EXPECT_EQ(labels(page->items), (std::vector<std::string>{"C", "D"}));
  // The same cursor still works with another filter. With archived items included X follows D, so
  // this page is no longer the last.
  EXPECT_FALSE(page->nextCursor.empty());

  CollectionSpec other = spec;
  other.name = "planned";
  // The limit may run from 1 to 200, so the values just outside are tried, then a number with a
  // letter after it. A cursor is refused if it is made up or has one character too many.
  for (const Query& q : {Query{{"limit", "0"}}, Query{{"limit", "201"}}, Query{{"limit", "2x"}},
                         Query{{"cursor", "bogus"}}, Query{{"cursor", cursor + "A"}}})
    EXPECT_FALSE(listItems(spec, items, q)) << q.begin()->second;
  // The two specs differ only in name, so the name alone makes the cursor foreign.
  EXPECT_FALSE(listItems(other, items, {{"cursor", cursor}})) << "a cursor of another collection";
  Items gone = items;
  // B ended the first page and is the item the cursor stands for. Without it there is no place to
  // go on from, so the listing fails and does not start over.
  std::erase_if(gone, [](const jsonx::Object& i) { return *i.find("id")->asString() == "b"; });
  EXPECT_FALSE(listItems(spec, gone, {{"cursor", cursor}})) << "the cursor's item is gone";

  CollectionSpec unpaged = spec;
  unpaged.paged = false;
  // An unpaged collection ignores the limit and gives all it keeps; the archived item is still
  // filtered out.
  page = listItems(unpaged, items, {{"limit", "1"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(labels(page->items), (std::vector<std::string>{"A", "B", "C", "D"}));
}

}  // namespace
}  // namespace budgora::sandbox::testing
