// A started sandbox with a signed-in client, and short forms of the calls the
// ledger tests make.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"

namespace budgora::sandbox::testing {

// Status and decoded body of one answer (status 0 when there was none).
struct Answer {
  int status = 0;
  jsonx::Value doc;
  std::string body;
};

// Text that isn't JSON fails the test but still returns an empty value, so the caller's own checks
// go on to run.
inline jsonx::Value parse(const std::string& text) {
  auto v = jsonx::Decode(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : jsonx::Value();
}

// The base of the ledger tests: each test gets its own sandbox, client and token, so nothing
// carries over from one to another.
class LedgerTest : public ::testing::Test {
 protected:
  // The order matters: the client needs the address of a running sandbox, and the token comes from
  // that sandbox. An ASSERT that fails in SetUp makes GoogleTest skip the test body.
  void SetUp() override {
    sb = start();
    ASSERT_TRUE(sb);
    peer = std::make_unique<Peer>(sb->baseURL());
    auto t = sb->issueTokens();
    ASSERT_TRUE(t) << t.error().message();
    auth = {{"Authorization", "Bearer " + t->accessToken}};
  }

  // No answer at all gives status 0, which no expected status equals. A body that isn't JSON
  // leaves doc empty, while body keeps the text for failure messages.
  static Answer answer(const httplib::Result& r) {
    if (!r) return {};
    Answer a{r->status, jsonx::Value(), r->body};
    if (auto v = jsonx::Decode(r->body)) a.doc = std::move(*v);
    return a;
  }
  Answer get(const std::string& path) { return answer(peer->cli.Get(path, auth)); }
  Answer post(const std::string& path, const std::string& body) {
    return answer(peer->cli.Post(path, auth, body, "application/json"));
  }
  Answer patch(const std::string& path, const std::string& body) {
    return answer(peer->cli.Patch(path, auth, body, "application/json"));
  }
  Answer put(const std::string& path, const std::string& body) {
    return answer(peer->cli.Put(path, auth, body, "application/json"));
  }
  Answer del(const std::string& path) { return answer(peer->cli.Delete(path, auth)); }

  void seed(const std::string& json) {
    auto r = sb->seed(parse(json));
    ASSERT_TRUE(r) << r.error().message();
  }
  // The ids of a list answer's items, in order.
  static std::vector<std::string> ids(const jsonx::Value& doc) {
    std::vector<std::string> out;
    for (const auto& item : jsonx::List(doc, "items")) out.push_back(jsonx::Str(item, "id"));
    return out;
  }
  // A 400 VALIDATION answer whose message mentions `member`.
  static void expectInvalid(const Answer& a, const std::string& member, const std::string& what) {
    EXPECT_EQ(a.status, 400) << what << ": " << a.body;
    EXPECT_EQ(jsonx::Str(a.doc, "error", "code"), "VALIDATION") << what;
    EXPECT_NE(jsonx::Str(a.doc, "error", "message").find(member), std::string::npos)
        << what << ": " << a.body;
  }

  // Members are destroyed in reverse order, so the client goes before the sandbox it talks to.
  std::unique_ptr<Sandbox> sb;
  std::unique_ptr<Peer> peer;
  httplib::Headers auth;
};

// The default ids of a fresh sandbox.
inline const std::string kGroceries = "c0000000-0000-4000-8000-000000000001";
// The last digits are the category's place in the default list, counted from 1: Work is tenth,
// Other eleventh, Gifts twelfth.
inline const std::string kWork = "c0000000-0000-4000-8000-000000000010";
inline const std::string kOther = "c0000000-0000-4000-8000-000000000011";
inline const std::string kGifts = "c0000000-0000-4000-8000-000000000012";
inline const std::string kChecking = "a0000000-0000-4000-8000-000000000001";
inline const std::string kVisa = "a0000000-0000-4000-8000-000000000002";

}  // namespace budgora::sandbox::testing
