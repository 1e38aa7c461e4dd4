// `chats` against the sandbox: chats made by `ask`, listed, read, searched,
// renamed and deleted; files attached with a real multipart body.
#include <gtest/gtest.h>

#include "e2e/assistant_support.h"

using namespace budgora;
using namespace budgora::asktest;
using ledgertest::textLines;

namespace {

// Each test runs the real program and compares its exit code, stdout and stderr with what the
// sandbox stored and logged. Chats come from `ask`, whose JSON reply gives the id that the later
// `chats` commands take; attachments start as files written under the test's home. The first test
// is one sequence on shared state: its list, search, rename and delete steps count on the two
// chats made at its start and on the steps before them. Exit code 1 stands for a failed operation
// and 2 for a usage error.
class Chats : public Assistant {
 protected:
  // Starts a chat with one message; its id.
  std::string chatWith(const std::string& message) {
    // With --json the reply is one document, so the id can be read by name. The check is an EXPECT
    // because gtest's ASSERT macros need a function returning void; on undecodable output the id
    // is "" and the test goes on.
    auto r = run({"--json", "ask", message});
    EXPECT_EQ(r.code, 0) << r.err;
    auto doc = jsonx::DecodeExact(r.out);
    return doc ? jsonx::Str(*doc, "chat_id") : "";
  }
};

}  // namespace

TEST_F(Chats, ListShowSearchRenameDelete) {
  const std::string hello = chatWith("Hello there");
  const std::string bread = chatWith("spent 2 on bread");

  auto list = run({"chats", "--json"});
  ASSERT_EQ(list.code, 0) << list.err;
  auto doc = jsonx::DecodeExact(list.out);
  ASSERT_TRUE(doc) << list.out;
  ASSERT_EQ(jsonx::List(*doc, "items").size(), 2u);
  // The list is newest first: the bread chat was made second and comes at index 0.
  EXPECT_EQ(jsonx::Str(*doc, "items", 0, "id"), bread);
  EXPECT_FALSE(jsonx::Bool(*doc, "items", 0, "has_running_turn"));

  // With a limit of 1 only the newer chat is printed, so the older one's id must be absent. The
  // limit must also reach the service as a query parameter, not just trim the printout.
  auto text = run({"chats", "list", "--limit", "1"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, 5), "TITLE");
  EXPECT_NE(text.out.find("spent 2 on bread"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find(hello), std::string::npos) << text.out;
  EXPECT_EQ(queries("/api/v1/chat/sessions").back(), "limit=1");

  auto show = run({"chats", "show", hello});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("You ("), std::string::npos) << show.out;
  // This pins the transcript's layout: a speaker's header ends in "):", the message follows on its
  // own line, and a blank line comes before the next speaker. What stands inside the parentheses
  // is left open.
  EXPECT_NE(show.out.find("):\nHello there\n\nBudgora ("), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("You wrote: Hello there\n"), std::string::npos) << show.out;

  auto found = run({"chats", "search", "BREAD"});
  ASSERT_EQ(found.code, 0) << found.err;
  // The upper-case search word finds lower-case text. A hit's first line is the title, here the
  // chat's first message, then two spaces and the id.
  EXPECT_EQ(found.out.substr(0, found.out.find('\n')), "spent 2 on bread  " + bread);
  EXPECT_NE(found.out.find("\n  user: spent 2 on bread\n"), std::string::npos) << found.out;
  // An empty result leaves stdout empty, so a script reading it gets no stray text; the notice
  // goes to stderr.
  auto none = run({"chats", "search", "zebra"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(apptest::errLines(none.err), "No messages match.\n");

  auto renamed = run({"chats", "rename", hello, "Greetings"});
  ASSERT_EQ(renamed.code, 0) << renamed.err;
  EXPECT_EQ(renamed.out, "Renamed to Greetings\n");

  auto del = run({"chats", "delete", bread, "--yes"});
  ASSERT_EQ(del.code, 0) << del.err;
  EXPECT_EQ(del.out, "Deleted chat " + bread + "\n");
  auto after = run({"chats", "--json"});
  auto left = jsonx::DecodeExact(after.out);
  ASSERT_TRUE(left) << after.out;
  // Two chats less the deleted one leave one, and its title shows that the rename was stored and
  // not merely reported.
  ASSERT_EQ(jsonx::List(*left, "items").size(), 1u);
  EXPECT_EQ(jsonx::Str(*left, "items", 0, "title"), "Greetings");
  auto gone = run({"chats", "show", bread});
  EXPECT_EQ(gone.code, 1) << gone.err;
}

TEST_F(Chats, ShowTurnsAStoredImportLinkIntoTheReviewLine) {
  const std::string csv = file("march.csv", kStatement);
  auto r = run({"--json", "ask", "import", "--attach", csv});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(doc);
  const std::string id = jsonx::Str(*doc, "import_ids", 0);
  // A UUID in text is 32 hex digits and 4 hyphens, 36 characters. Stopping here keeps the expected
  // review line below from being built on an empty id.
  ASSERT_EQ(id.size(), 36u);
  auto show = run({"chats", "show", jsonx::Str(*doc, "chat_id")});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("[file: march.csv]\nimport\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("\nReview the import: budgora imports show " + id + "\n"),
            std::string::npos)
      << show.out;
  EXPECT_EQ(show.out.find("budgora://"), std::string::npos);
}

TEST_F(Chats, AttachSendsAMultipartFormAndWaitsUntilRead) {
  const std::string csv = file("st.csv", kStatement);
  auto r = run({"chats", "attach", csv, "--chat", "c1", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "chat_id"), "c1");
  EXPECT_TRUE(jsonx::Bool(*doc, "attachments", 0, "ok"));
  // The report repeats the path as it was typed, while the stored filename checked below is only
  // its last part, st.csv.
  EXPECT_EQ(jsonx::Str(*doc, "attachments", 0, "file"), csv);
  const std::string id = jsonx::Str(*doc, "attachments", 0, "attachment", "id");
  EXPECT_EQ(jsonx::Str(*doc, "attachments", 0, "attachment", "status"), "ready");

  auto sent = sb_->requests("POST", "/api/v1/chat/attachments");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].header("Content-Type").starts_with("multipart/form-data; boundary="))
      << sent[0].header("Content-Type");
  // The sandbox read the two parts of the form (chat_id, then the file).
  const jsonx::Value& att = jsonx::Get(*doc, "attachments", 0, "attachment");
  EXPECT_EQ(jsonx::Str(att, "chat_id"), "c1");
  EXPECT_EQ(jsonx::Str(att, "filename"), "st.csv");
  EXPECT_EQ(jsonx::Str(att, "content_type"), "text/csv");
  // kStatement mixes \n and \r\n line endings, so converting them on the way would change this
  // size.
  EXPECT_EQ(jsonx::Str(att, "size"), std::to_string(kStatement.size()));
  // Processing at first, read by the first poll.
  EXPECT_EQ(count("GET", "/api/v1/chat/attachments/" + id), 1u);
}

// Quotes and backslashes in a file's name travel escaped with backslashes
// and are stored as the name was.
TEST_F(Chats, AFileNameWithQuotesIsStoredAsItIs) {
  const std::string name = "my \"bill\" \\ march.csv";
  const std::string csv = file(name, kStatement);
  auto r = run({"chats", "attach", csv, "--chat", "c1", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "attachments", 0, "attachment", "filename"), name);
}

TEST_F(Chats, AttachReportsEachFileInOrder) {
  const std::string good = file("ok.csv", kStatement);
  // 4 << 20 is 4194304 bytes, so this file is one byte over the limit.
  const std::string big = file("big.csv", std::string((size_t(4) << 20) + 1, 'x'));
  const std::string exe = file("tool.exe", "MZ");
  auto j = run({"chats", "attach", good, big, "--json"});
  EXPECT_EQ(j.code, 1) << j.err;
  auto doc = jsonx::DecodeExact(j.out);
  ASSERT_TRUE(doc) << j.out;
  EXPECT_TRUE(jsonx::Bool(*doc, "attachments", 0, "ok"));
  EXPECT_FALSE(jsonx::Bool(*doc, "attachments", 1, "ok"));
  EXPECT_TRUE(jsonx::Str(*doc, "attachments", 1, "error", "message")
                  .starts_with("big.csv is over 4 MB, the chat's limit"));
  // One POST for two files: the oversized one was refused without being uploaded.
  EXPECT_EQ(count("POST", "/api/v1/chat/attachments"), 1u);

  // The rejected file comes first here, to show that the one after it is still attached. Stdout
  // then holds just the success and the chat id, and the failure goes to stderr.
  auto t = run({"chats", "attach", exe, good, "--chat", "c2"});
  EXPECT_EQ(t.code, 1) << t.err;
  EXPECT_EQ(t.out, textLines({"ok.csv is ready · attachment " +
                                  firstMatch(t.out, "attachment ([0-9a-f-]{36})"),
                              "chat_id c2"}));
  EXPECT_NE(apptest::errLines(t.err).find(
                "budgora: " + exe + ": tool.exe was not accepted (unsupported_type): only PDF"),
            std::string::npos)
      << t.err;
}

TEST_F(Chats, UsageErrorsBeforeAnyRequest) {
  // 0 and 51 are the nearest values outside the accepted range on either side.
  for (const char* limit : {"0", "51"}) {
    auto r = run({"chats", "--limit", limit});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(apptest::errLines(r.err),
              ledgertest::usageLine("budgora chats", "--limit must be 1-50"));
  }
  auto dot = run({"chats", "show", ".."});
  EXPECT_EQ(dot.code, 2) << dot.err;
  // The log is not cleared between the runs, so this covers both limits and the ".." id together.
  EXPECT_TRUE(sb_->requests().empty());
}
