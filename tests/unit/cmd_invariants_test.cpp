// Rules every command of the tree keeps, checked over the whole tree so that
// a new group cannot forget one.
#include <gtest/gtest.h>

#include <set>

#include "cmd/root.h"

namespace budgora::cmd {
namespace {

// The whole tree, the branches a run would make only on demand included.
void collect(Command& c, std::vector<Command*>& out) {
  out.push_back(&c);
  for (auto& k : c.commands()) collect(*k, out);
}

std::vector<Command*> everyCommand(Command& root) {
  std::vector<Command*> out;
  collect(root, out);
  return out;
}

bool has(const Command& c, std::string_view flag) { return c.lookupFlag(flag) != nullptr; }

TEST(Tree, EveryFlagHasHelp) {
  auto root = NewRoot("test");
  for (Command* c : everyCommand(*root))
    for (const auto& f : c->localFlags())
      EXPECT_FALSE(f->help().empty()) << c->path() << " --" << f->name();
}

// Removing something asks first at a terminal and takes --yes/-y elsewhere.
TEST(Tree, EveryDeleteTakesYes) {
  auto root = NewRoot("test");
  const std::set<std::string> removing = {"delete", "remove", "discard"};
  int seen = 0;
  for (Command* c : everyCommand(*root)) {
    if (!removing.contains(c->name()) || !c->runnable()) continue;
    ++seen;
    const Flag* yes = c->lookupFlag("yes");
    ASSERT_NE(yes, nullptr) << c->path();
    EXPECT_EQ(yes->shorthandChar(), 'y') << c->path();
    EXPECT_EQ(yes->help(), "do not ask for confirmation") << c->path();
  }
  EXPECT_GT(seen, 5);
}

// A command that pages takes the whole set: --limit, --cursor and --all.
TEST(Tree, PagingFlagsComeTogether) {
  auto root = NewRoot("test");
  for (Command* c : everyCommand(*root)) {
    if (!has(*c, "cursor")) continue;
    EXPECT_TRUE(has(*c, "limit")) << c->path();
    EXPECT_TRUE(has(*c, "all")) << c->path();
  }
}

// A flag with fixed values says them, for help and completion alike.
TEST(Tree, ChoicesAreNamedInTheHelp) {
  auto root = NewRoot("test");
  for (Command* c : everyCommand(*root))
    for (const auto& f : c->localFlags())
      for (const std::string& v : f->choiceList())
        EXPECT_NE(f->help().find(v), std::string::npos) << c->path() << " --" << f->name();
}

}  // namespace
}  // namespace budgora::cmd
