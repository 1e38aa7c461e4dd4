/*
 * Tests the error record that the program reports: the name of its exit code, its JSON document
 * and its passage through a general Err. The record is turned into an Err and found again with
 * recordOf, also beneath a wrapping error.
 */
#include <gtest/gtest.h>

#include "output/output.h"

namespace budgora::output {
namespace {

TEST(Error, CodeNames) {
  std::pair<int, std::string> cases[] = {
      {1, "failed"},      {2, "usage"},  {3, "login_required"}, {4, "rate_limited"},
      {5, "unavailable"}, {0, "failed"}, {6, "failed"},         {-1, "failed"}};
  // Codes outside 1 to 5, including 0 and negative ones, fall back to "failed".
  for (const auto& [code, want] : cases) EXPECT_EQ(codeName(code), want) << code;
}

TEST(Error, DocumentOfAFullRecord) {
  Error e{4, "too many requests\nslow down", "wait 30 seconds, then retry", 429, "RATE", 30, false};
  EXPECT_EQ(toJSON(e.Doc()), R"({
  "error": {
    "code": "rate_limited",
    "exit_code": 4,
    "hint": "wait 30 seconds, then retry",
    "message": "too many requests\nslow down",
    "retry_after": 30,
    "server_code": "RATE",
    "status": 429
  },
  "ok": false
})");
}

TEST(Error, DocumentLeavesOutEmptyFields) {
  // A zero status, an empty server code and a negative retry time are left out, but the hint is
  // written even when empty.
  Error e{2, "bad flag", "", 0, "", -5, false};
  EXPECT_EQ(toJSON(e.Doc()), R"({
  "error": {
    "code": "usage",
    "exit_code": 2,
    "hint": "",
    "message": "bad flag"
  },
  "ok": false
})");
  EXPECT_EQ(e.error(), "bad flag");
}

TEST(Error, TravelsInsideAnErr) {
  Error e{3, "not logged in", "run budgora login", 401, "", 0, false};
  Err err = asErr(e);
  EXPECT_EQ(err.message(), "not logged in");
  const Error* back = recordOf(err);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Code, 3);
  EXPECT_EQ(back->Hint, "run budgora login");
  EXPECT_EQ(back->Status, 401);
  // Found through a wrapping error too, and absent from a plain one.
  Err wrapped = Err::wrapf("while listing", err);
  // A null pointer has to stop the test here, as the next line dereferences the result.
  ASSERT_NE(recordOf(wrapped), nullptr);
  EXPECT_EQ(recordOf(wrapped)->Msg, "not logged in");
  EXPECT_EQ(recordOf(Err("plain")), nullptr);
}

}  // namespace
}  // namespace budgora::output
