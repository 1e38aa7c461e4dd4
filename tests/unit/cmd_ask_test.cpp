// `ask` in-process: the message and attachments a command line sends, and the
// checks that refuse it before anything goes out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

struct Dir {
  std::filesystem::path path;
  Dir() {
    char tmpl[] = "/tmp/budgora-ask-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Dir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const {
    const std::string p = (path / name).string();
    std::ofstream(p, std::ios::binary) << "date,description,amount\n";
    return p;
  }
};

const std::pair<std::string, std::string> kReady = {
    "POST chat/attachments", R"({"attachment": {"id": "A1", "status": "ready"}})"};

// The body of the message request, or "" when none went out.
std::string messageBody(const InProcess& p) {
  for (const call& k : p.sent)
    if (k.url.ends_with("/api/v1/chat/messages")) return InProcess::oneLine(k.body.value_or(""));
  return "";
}

TEST(Ask, WhatTheMessageRequestCarries) {
  Dir d;
  const std::string csv = d.file("bill.csv");
  const struct {
    std::vector<std::string> args;
    std::string body;
  } cases[] = {
      {{"ask", "--chat", "C1", "how", "am", "I"}, R"({"chat_id":"C1","content":"how am I"})"},
      // A hyphen with more words is text; stdin is not read.
      {{"ask", "--chat", "C1", "-", "x"}, R"({"chat_id":"C1","content":"- x"})"},
      {{"ask", "--chat", "C1", " \tpadded\n "}, R"({"chat_id":"C1","content":"padded"})"},
      {{"ask", "--chat", "C1", "--attach", csv, "read it"},
       R"({"attachment_ids":["A1"],"chat_id":"C1","content":"read it"})"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = {kReady};
    (void)p.run(k.args);
    EXPECT_EQ(messageBody(p), k.body);
  }
}

// Without --chat (or with --new) every message starts a chat of its own.
TEST(Ask, ANewChatHasAFreshVersion4Id) {
  const std::regex uuid(
      R"re(\{"chat_id":"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})","content":"hi"\})re");
  std::set<std::string> seen;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ask", "hi"}, {"ask", "--new", "hi"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    InProcess p;
    (void)p.run(args);
    std::smatch m;
    const std::string body = messageBody(p);
    ASSERT_TRUE(std::regex_match(body, m, uuid)) << body;
    seen.insert(m[1]);
  }
  EXPECT_EQ(seen.size(), 2u);
}

// The checks in their order, before any file is read or request sent.
TEST(Ask, RefusalsBeforeAnyRequest) {
  Dir d;
  std::vector<std::string> six = {"ask", "--chat", "C1", "--new", "hi"};
  for (int i = 0; i < 6; ++i) {
    six.push_back("--attach");
    six.push_back(d.file("f" + std::to_string(i) + ".csv"));
  }
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"ask"}, "write a message, e.g. budgora ask \"how am I doing this month?\""},
      {{"ask", " ", "\t"}, "write a message"},
      {{"ask", "--chat", "C1", "--new"}, "write a message"},
      {{"ask", "-"}, "cannot read the message from stdin: no standard input"},
      {six, "at most 5 files per message"},
      {{"ask", "--chat", "C1", "--new", "hi"}, "--chat and --new do not go together"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = {kReady};
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_TRUE(p.sent.empty());
  }
}

// A file the server refuses ends the command with its reason; the message is
// never sent.
TEST(Ask, ARejectedFileStopsTheTurn) {
  Dir d;
  const std::string x = d.file("x.csv");
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    InProcess p;
    p.routes = {{"POST chat/attachments",
                 R"({"attachment": {"id": "A1", "status": "rejected", "reason": "unsupported",
                     "detail": "not a statement\u001b[2J"}})"}};
    std::vector<std::string> args = {"ask", "--chat", "C1", "--attach", x, "import"};
    if (json) args.insert(args.begin(), "--json");
    EXPECT_EQ(p.run(args), 1);
    EXPECT_NE(p.err.find("x.csv was not accepted (unsupported): not a statement[2J"),
              std::string::npos)
        << p.err;
    EXPECT_EQ(p.lines(), std::vector<std::string>{"POST chat/attachments"});
    if (!json) continue;
    auto doc = jsonx::DecodeExact(p.out);
    ASSERT_TRUE(doc) << p.out;
    EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), "use another file") << p.out;
  }
}

}  // namespace
}  // namespace budgora::cmd
