/*
 * Checks how the end of a context spreads down a chain, and how Err wrapping keeps what it wraps.
 * A child ends with its parent but not the other way round, and err() tells a cancel from a passed
 * deadline. The interrupt flag is static state shared by interruptible contexts, so the test that
 * sets it also clears it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/context.h"

using namespace budgora;
using namespace std::chrono_literals;

TEST(Context, CancelReachesChildrenButNotParents) {
  auto root = Context::background();
  auto child = root.withCancel();
  auto grandchild = child.withTimeout(1h);
  EXPECT_FALSE(grandchild.done());
  child.cancel();
  EXPECT_TRUE(grandchild.done());
  EXPECT_TRUE(grandchild.err()->is(ErrCanceled));
  EXPECT_FALSE(root.done());
}

TEST(Context, DeadlineEndsSleepEarlyAndIsNotACancel) {
  auto ctx = Context::background().withTimeout(30ms);
  auto start = Context::Clock::now();
  // False means that the context ended first, here after 30 ms of the 10 s asked for.
  EXPECT_FALSE(ctx.sleepFor(10s));
  EXPECT_LT(Context::Clock::now() - start, 5s);
  EXPECT_TRUE(ctx.deadlinePassed());
  EXPECT_FALSE(ctx.cancelled());
  EXPECT_TRUE(ctx.err()->is(ErrDeadlineExceeded));
}

TEST(Context, ChildNeverOutlivesParentDeadline) {
  auto parent = Context::background().withTimeout(1s);
  auto child = parent.withTimeout(1h);
  ASSERT_TRUE(child.remaining().has_value());
  EXPECT_LE(*child.remaining(), 1s);
}

TEST(Context, InterruptCancelsOnlyInterruptibleChains) {
  auto root = Context::interruptible();
  auto child = root.withTimeout(1h);
  auto other = Context::background();
  Context::setInterruptedForTest(true);
  EXPECT_TRUE(child.cancelled());
  EXPECT_FALSE(other.done());
  Context::setInterruptedForTest(false);
  // The interrupt is not latched: once the flag is cleared, the same child counts as running
  // again.
  EXPECT_FALSE(child.done());
}

TEST(Err, WrapKeepsIdentityAndPayload) {
  static const Sentinel ErrThing{"thing went wrong"};
  struct Detail {
    int status;
  };
  Err inner = Err::of(ErrThing);
  // This chain has a payload but no sentinel, and outer the reverse, so both lookups are tried for
  // a hit and a miss.
  Err typed = Err::wrap("typed", Err::with<Detail>("detail", Detail{404}));
  Err outer = Err::wrapf("loading", inner);
  EXPECT_EQ(outer.message(), "loading: thing went wrong");
  EXPECT_TRUE(outer.is(ErrThing));
  EXPECT_FALSE(typed.is(ErrThing));
  ASSERT_NE(typed.as<Detail>(), nullptr);
  EXPECT_EQ(typed.as<Detail>()->status, 404);
  EXPECT_EQ(outer.as<Detail>(), nullptr);
}
