// `ask` against the sandbox's scripted assistant: the reply streamed to
// stdout exactly once (across dropped connections too), tool progress on
// stderr, import links made review lines, the JSON outcome, faults and SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "e2e/assistant_support.h"
#include "output/output.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::asktest;
using ledgertest::textLines;

namespace {

// Version 4 shows in the third group, which must start with 4, and in the fourth, which must start
// with 8, 9, a or b. It is used with `regex_match`, so the whole string has to fit.
const std::regex kUUIDv4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

class Ask : public Assistant {};

}  // namespace

// Follows one message from the arguments to the ledger. The words are joined with single spaces,
// and the client makes up the chat id itself and sends it along. The reply goes to stdout, while
// progress and the chat id go to stderr.
TEST_F(Ask, RecordsAnExpenseWithItsTool) {
  auto r = run({"ask", "spent", "12.50", "on", "coffee"});
  ASSERT_EQ(r.code, 0) << r.err;
  const jsonx::Value sent = sentBody("POST", "/api/v1/chat/messages");
  const std::string chat = jsonx::Str(sent, "chat_id");
  EXPECT_TRUE(std::regex_match(chat, kUUIDv4)) << chat;
  EXPECT_EQ(jsonx::Str(sent, "content"), "spent 12.50 on coffee");
  // Without attachments the key is left out, not sent as an empty list.
  EXPECT_FALSE(jsonx::Obj(sent)->contains("attachment_ids"));

  EXPECT_EQ(r.out, recordedReply("12.50", "Coffee", lastBatchId()));
  EXPECT_EQ(apptest::errLines(r.err),
            textLines({"· Recording Coffee", "✓ Recorded Coffee · 12.50 EUR", "chat_id " + chat}));
  const jsonx::Value ledger = sb_->ledger();
  const auto& expenses = jsonx::List(ledger, "expenses");
  ASSERT_EQ(expenses.size(), 1u);
  EXPECT_EQ(jsonx::Str(expenses[0], "description"), "Coffee");
  EXPECT_EQ(jsonx::Str(expenses[0], "amount"), "12.50");
  const auto& batches = jsonx::List(ledger, "batches");
  ASSERT_EQ(batches.size(), 1u);
  // The change is recorded as the assistant's, not the user's, although the user's login made the
  // request.
  EXPECT_EQ(jsonx::Str(batches[0], "actor"), "ai");
}

// A run without faults gives the expected text, and the same message is then sent over a stream
// that breaks twice. Equal output means that no piece was lost or printed again. The accented
// letters and the link-like word put multi-byte characters and link handling in the way of the
// breaks.
TEST_F(Ask, ReplyPrintedOnceAcrossTwoDrops) {
  auto plain = run({"ask", "hello", "ünïcode", "budgora://import/x"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  // The resume requests are looked up by path prefix below, so the log should hold only the second
  // run.
  sb_->clearLog();
  sandbox::StreamFault f;
  f.dropAfter = 4;
  f.drops = 2;
  sb_->setStreamFault(f);
  auto r = run({"ask", "hello", "ünïcode", "budgora://import/x"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, plain.out);
  const std::string resume = pathWith("GET", "/api/v1/chat/turns/");
  ASSERT_FALSE(resume.empty());
  std::vector<std::string> after;
  for (const auto& q : sb_->requests("GET", resume)) after.push_back(q.queryParam("after_seq"));
  // Each connection carries four events before it drops. The first resume therefore asks for what
  // follows event 4, the second for what follows event 8, and the third connection is left to
  // finish.
  EXPECT_EQ(after, (std::vector<std::string>{"4", "8"}));
}

// When the server no longer knows the turn, the rest of the reply cannot be fetched by resuming,
// but it can be read from the chat. This counts as success with a pointer to the chat: a warning
// on stderr in text mode, an entry in `notices` with `--json`.
TEST_F(Ask, ResumeOfAForgottenTurnEndsDoneWithANotice) {
  {
    sandbox::StreamFault f;
    f.dropAfter = 3;
    f.forgetOnDrop = true;
    sb_->setStreamFault(f);
    auto r = run({"ask", "hello"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string chat = jsonx::Str(sentBody("POST", "/api/v1/chat/messages"), "chat_id");
    EXPECT_NE(apptest::errLines(r.err).find(
                  "budgora: warning: the reply was cut short; read the stored reply with budgora "
                  "chats show " +
                  chat + "\n"),
              std::string::npos)
        << r.err;
    sb_->clearLog();
  }
  sandbox::StreamFault f;
  f.dropAfter = 3;
  f.forgetOnDrop = true;
  sb_->setStreamFault(f);
  auto r = run({"--json", "ask", "hello"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(doc) << r.out;
  const std::string chat = jsonx::Str(*doc, "chat_id");
  EXPECT_EQ(jsonx::Str(*doc, "status"), "done");
  ASSERT_EQ(jsonx::List(*doc, "notices").size(), 1u);
  EXPECT_EQ(jsonx::Str(*doc, "notices", 0),
            "the connection dropped; read the stored reply with `budgora chats show " + chat + "`");
}

// The body holds only a comment line of the event stream format, so no event arrives and no turn
// id is known. There is nothing to resume by, which is why no request for a turn may follow.
TEST_F(Ask, StreamEndingBeforeAnyTurnIdFails) {
  // The content type matters: without it the answer would be refused as not being a stream, which
  // is the next test's case.
  answer("POST", "/api/v1/chat/messages", 200, ": nothing\n\n",
         {{"Content-Type", "text/event-stream"}});
  auto r = run({"ask", "hello"});
  // A retry may well help: it is classified with the network failures.
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(apptest::errLines(r.err), "budgora: the reply stream ended early: unexpected EOF\n");
  EXPECT_EQ(count("GET", pathWith("GET", "/api/v1/chat/turns/")), 0u);
}

// A 200 status is not enough. The content type is checked as well, and the error names both so
// that the user can see what came back.
TEST_F(Ask, AnswerThatIsNotAStreamFails) {
  sandbox::StreamFault f;
  f.notStream = true;
  sb_->setStreamFault(f);
  auto r = run({"ask", "hello"});
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(apptest::errLines(r.err),
            "budgora: the server's answer was not an event stream (HTTP 200, application/json)\n");
}

// The stream drops for good after the expense was recorded: the failure
// names the chat and says the change may have been made, and --json keeps
// what the turn did.
TEST_F(Ask, StreamLostAfterAWriteToolNamesTheChatAndTheChange) {
  sandbox::StreamFault f;
  // The third event is the tool's result, so the expense is already recorded when the connection
  // first breaks. Four drops are more than the client rides out.
  f.dropAfter = 3;
  f.drops = 4;
  sb_->setStreamFault(f);
  auto r = run({"--json", "ask", "spent", "4", "on", "tea"});
  EXPECT_EQ(r.code, 5) << r.err;
  // Even on failure stdout holds one complete document, so a script can still read the chat id and
  // the tool that ran.
  auto doc = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(doc) << r.out;
  const std::string chat = jsonx::Str(sentBody("POST", "/api/v1/chat/messages"), "chat_id");
  EXPECT_EQ(jsonx::Str(*doc, "chat_id"), chat);
  EXPECT_EQ(jsonx::Str(*doc, "status"), "error");
  ASSERT_EQ(jsonx::List(*doc, "tools").size(), 1u);
  EXPECT_EQ(jsonx::Str(*doc, "tools", 0, "status"), "ok");
  EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "the reply stream ended early: unexpected EOF");
  EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), output::kHintMaybeSaved);
  // Tool progress comes first on stderr, so the check starts at the last "budgora:" to get the
  // closing error line.
  EXPECT_EQ(apptest::errLines(r.err).substr(apptest::errLines(r.err).rfind("budgora:")),
            "budgora: the reply stream ended early: unexpected EOF\n");
  // One expense despite the repeated connections: resuming reads the turn again and does not send
  // the message a second time.
  EXPECT_EQ(jsonx::List(sb_->ledger(), "expenses").size(), 1u);
}

// A time-out in the middle of a reply line: the line is ended before the
// error line, and the failure names the chat whose reply keeps going.
TEST_F(Ask, TimeOutMidLineEndsTheLineAndNamesTheChat) {
  sandbox::StreamFault f;
  // The turn's start, the tool's two events, then the reply's first piece.
  f.holdAfter = 4;
  sb_->setStreamFault(f);
  auto r = run({"ask", "--timeout", "1s", "spent", "4", "on", "tea"});
  EXPECT_EQ(r.code, 5) << r.err;
  // Also guards the arithmetic below, where `size() - 1` would wrap round on an empty string.
  ASSERT_FALSE(r.out.empty()) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
  // The only newline is the last character, so it is the one added to end the broken line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  // Without that newline, what was printed must be the beginning of the full reply. The batch id
  // for the comparison exists because the tool had finished before the stream was held.
  EXPECT_TRUE(
      recordedReply("4.00", "Tea", lastBatchId()).starts_with(r.out.substr(0, r.out.size() - 1)))
      << r.out;
  const std::string chat = jsonx::Str(sentBody("POST", "/api/v1/chat/messages"), "chat_id");
  const std::string err = apptest::errLines(r.err);
  // Starts from the first "budgora:" and not the last, because two such lines are expected here
  // and their order counts: the warning, then the time-out.
  EXPECT_EQ(err.substr(err.find("budgora:")),
            textLines({"budgora: warning: the reply was cut short; read the stored reply with "
                       "budgora chats show " +
                           chat +
                           "; a tool ran, so its change may have been saved: check before retrying",
                       "budgora: timed out after 1s"}));
  sb_->clearLog();

  // With --json the one document on stdout is the outcome, with the tool
  // that ran and the time-out as its error; no error document after it.
  auto j = run({"--json", "ask", "--timeout", "1s", "spent", "5", "on", "tea"});
  EXPECT_EQ(j.code, 5) << j.err;
  auto doc = jsonx::DecodeExact(j.out);
  ASSERT_TRUE(doc) << j.out;
  EXPECT_EQ(jsonx::Str(*doc, "status"), "error");
  EXPECT_EQ(jsonx::List(*doc, "tools").size(), 1u);
  EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "timed out after 1s");
  EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), output::kHintMaybeSaved);
  const std::string jerr = apptest::errLines(j.err);
  EXPECT_EQ(jerr.substr(jerr.rfind("budgora:")), "budgora: timed out after 1s\n");
}

// The turn is held after its start and the tool's two events, so it is still open when the signal
// arrives and there is something to cancel.
TEST_F(Ask, InterruptCancelsTheTurnAndExits5) {
  sandbox::StreamFault f;
  f.holdAfter = 3;
  sb_->setStreamFault(f);
  auto p = e2e::Process::Start({"ask", "spent", "4", "on", "tea"}, opts());
  ASSERT_TRUE(p.has_value()) << p.error();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until the tool's result is on stderr. By then the client has read the turn's first
  // events and can name the turn to cancel; a signal sent sooner might come before it had. The
  // deadline keeps a broken run from hanging, and the assertion after the loop tells a time-out
  // from success.
  while (p->ErrSoFar().find("✓ Recorded Tea") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(p->ErrSoFar().find("✓ Recorded Tea"), std::string::npos) << p->ErrSoFar();
  ASSERT_TRUE(p->Signal(SIGINT));
  auto r = p->Wait();
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
  // The cancel request is the only kind of POST expected under this path, so its suffix shows that
  // the server was told and the client did not merely exit.
  const std::string turnEvents = pathWith("POST", "/api/v1/chat/turns/");
  EXPECT_TRUE(turnEvents.ends_with("/cancel")) << turnEvents;
}

// A link that only the app could open is turned into a command the user can type. The id is taken
// from the output first, since it differs from run to run, and then the whole text is compared
// with it.
TEST_F(Ask, ImportLinkBecomesTheReviewLine) {
  const std::string csv = file("statement.csv", kStatement);
  auto r = run({"ask", "import this statement", "--attach", csv});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string id = firstMatch(r.out, "budgora imports show ([0-9a-f-]{36})");
  ASSERT_FALSE(id.empty()) << r.out;
  EXPECT_EQ(r.out,
            "I found 3 transactions in statement.csv, 41.20 EUR in all. Review them before "
            "they are recorded:\nReview the import: budgora imports show " +
                id + "\n");
  EXPECT_NE(r.err.find("note: Imports stay staged until you confirm them.\n"), std::string::npos)
      << r.err;
  const jsonx::Value sent = sentBody("POST", "/api/v1/chat/messages");
  EXPECT_EQ(jsonx::List(sent, "attachment_ids").size(), 1u);
}

// At a terminal the same link gets an arrow and colours. The expected text is built with the
// program's own Term, so a change of palette does not break the test.
TEST_F(Ask, ReviewLineInColourAtATerminal) {
  const std::string csv = file("statement.csv", kStatement);
  auto r = testpty::Run(terminal({"ask", "import it", "--attach", csv}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  const std::string id = firstMatch(r->output, "budgora imports show ([0-9a-f-]{36})");
  ASSERT_FALSE(id.empty()) << r->output;
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  EXPECT_NE(
      r->output.find(t.Accent("→ Review the import: ") + t.Bold("budgora imports show " + id)),
      std::string::npos)
      << r->output;
  EXPECT_EQ(r->output.find("budgora://import/"), std::string::npos) << r->output;
  // In the coloured form escape codes stand between the label and the command, so finding the two
  // side by side would mean that the plain form was printed.
  EXPECT_EQ(r->output.find("Review the import: budgora"), std::string::npos);
}

// The whole of stderr is compared, so the chat id line has to be gone as well as the tool
// progress. The server's note stays, because it tells the user that nothing is recorded yet.
TEST_F(Ask, QuietHidesToolLinesButNotServerNotes) {
  const std::string csv = file("statement.csv", kStatement);
  auto r = run({"--quiet", "ask", "import it", "--attach", csv});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(apptest::errLines(r.err), "note: Imports stay staged until you confirm them.\n");
}

TEST_F(Ask, JSONOutcome) {
  auto r = run({"--json", "ask", "spent 2 on gum"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::DecodeExact(r.out);
  ASSERT_TRUE(doc) << r.out;
  const std::string batch = lastBatchId();
  EXPECT_EQ(jsonx::Str(*doc, "status"), "done");
  EXPECT_EQ(jsonx::Str(*doc, "text"), recordedReply("2.00", "Gum", batch));
  EXPECT_TRUE(std::regex_match(jsonx::Str(*doc, "turn_id"), kUUIDv4));
  ASSERT_EQ(jsonx::List(*doc, "tools").size(), 1u);
  // Both sides are written by the same serialiser, so the comparison covers each field of the tool
  // entry, and an extra one would fail it.
  EXPECT_EQ(
      output::toJSON(jsonx::Get(*doc, "tools", 0)),
      output::toJSON(*jsonx::DecodeExact(
          R"({"call_id": "call_1", "duration_ms": 3, "status": "ok", "summary": "Recorded Gum · 2.00 EUR", "tool": "add_expense"})")));
  // Lists with nothing in them are still present as empty arrays, so a reader can loop over them
  // without checking for null. The single values `limit` and `error` are null instead.
  for (const char* key : {"import_ids", "documents", "notices"})
    EXPECT_TRUE(jsonx::Get(*doc, key).isArray() && jsonx::List(*doc, key).empty()) << key;
  EXPECT_TRUE(jsonx::IsNull(*doc, "limit"));
  EXPECT_TRUE(jsonx::IsNull(*doc, "error"));
  // Progress still shows on stderr; the reply only in the document.
  EXPECT_NE(r.err.find("✓ Recorded Gum"), std::string::npos) << r.err;
}

// The exit code depends on the server's error code: a turn that timed out gives 5 and a bad
// request gives 1. An error without a message is reported by its code.
TEST_F(Ask, ServerErrorsAndLimits) {
  sandbox::StreamFault f;
  f.errorCode = "BGCHAT_TURN_TIMEOUT";
  f.limit = "max_tokens";
  sb_->setStreamFault(f);
  auto r = run({"ask", "hello"});
  EXPECT_EQ(r.code, 5);
  const std::string err = apptest::errLines(r.err);
  // The order is fixed: the warning about the limit, the chat id, then the error as the last line.
  EXPECT_EQ(
      err.substr(err.find("budgora:")),
      textLines({"budgora: warning: the reply stopped early (max_tokens); ask it to continue",
                 "chat_id " + jsonx::Str(sentBody("POST", "/api/v1/chat/messages"), "chat_id"),
                 "budgora: the assistant could not answer (BGCHAT_TURN_TIMEOUT)"}));
  sb_->clearLog();

  f.errorCode = "bad_request";
  f.errorMessage = "no\x1b[31m way";
  f.limit = "";
  sb_->setStreamFault(f);
  auto j = run({"--json", "ask", "hello"});
  EXPECT_EQ(j.code, 1);
  auto doc = jsonx::DecodeExact(j.out);
  ASSERT_TRUE(doc) << j.out;
  // The document keeps the message exactly as the server sent it. On stderr the escape byte is
  // dropped and the rest stays as harmless text, "[31m".
  EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "no\x1b[31m way");
  EXPECT_NE(j.err.find("budgora: no[31m way\n"), std::string::npos) << j.err;

  // Clears the error fields too, leaving the limit alone. A reply cut short by a limit is still a
  // reply, so the run succeeds with a warning.
  f = {};
  f.limit = "max_tokens";
  sb_->setStreamFault(f);
  auto l = run({"ask", "hello"});
  EXPECT_EQ(l.code, 0);
  EXPECT_NE(
      l.err.find("budgora: warning: the reply stopped early (max_tokens); ask it to continue\n"),
      std::string::npos)
      << l.err;
}

// The sandbox echoes the message, so control bytes sent in it come back in the reply. These would
// set the window title and clear the screen. Only the control bytes are removed and the printable
// remainder is kept, so the user can still see that something was there.
TEST_F(Ask, HostileEchoNeverReachesTheTerminalRaw) {
  auto r = run({"ask", "hi \x1b]0;owned\x07 \x1b[2J there"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("You wrote: hi ]0;owned [2J there\n"), std::string::npos) << r.out;
}

// Blank standard input counts as no message, the same as no argument at all.
TEST_F(Ask, UsageErrorsBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string stdinBytes;
    std::string msg;
  };
  std::vector<std::string> six{"ask", "hi"};
  // The files do not exist, yet the complaint is about their number, so the count is checked
  // before any file is opened.
  for (int i = 0; i < 6; ++i) six.insert(six.end(), {"--attach", "nofile"});
  const std::string write = "write a message, e.g. budgora ask \"how am I doing this month?\"";
  const std::vector<Case> cases = {
      {{"ask"}, "", write},
      {{"ask", "-"}, "  \n", write},
      {six, "", "at most 5 files per message"},
      {{"ask", "hi", "--new", "--chat", "x"}, "", "--chat and --new do not go together"},
  };
  for (const auto& c : cases) {
    auto o = opts();
    o.stdinBytes = c.stdinBytes;
    auto r = e2e::run(c.args, o);
    EXPECT_EQ(r.code, 2) << c.msg;
    EXPECT_EQ(apptest::errLines(r.err), ledgertest::usageLine("budgora ask", c.msg)) << c.msg;
  }
  // The log is not cleared between the cases, so this one check covers all of them.
  EXPECT_TRUE(sb_->requests().empty());
}

// Standard input past the message's bound is cut before a character that
// would not fit whole, so the message stays within the bound.
TEST_F(Ask, StdinCutAtTheBoundKeepsWholeCharacters) {
  auto o = opts();
  // One single-byte character and 524,288 two-byte ones make 1,048,577 bytes, one over the bound
  // of 2^20. The leading "x" puts each two-byte character at an odd offset, so a cut at exactly
  // 1,048,576 would split the last one. Dropping it whole leaves 1,048,575 bytes.
  std::string in = "x";
  for (int i = 0; i < (1 << 19); ++i) in += "\xC3\xA9";
  ASSERT_EQ(in.size(), (size_t{1} << 20) + 1);
  o.stdinBytes = in;
  auto r = e2e::run({"--json", "ask", "-"}, o);
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::DecodeExact(r.out);
  // Prints only the beginning on failure, as the output may be very large.
  ASSERT_TRUE(doc) << r.out.substr(0, 200);
  EXPECT_EQ(jsonx::Str(*doc, "status"), "done");
}

// A lone hyphen means standard input, whose final newline is not part of the message. A hyphen
// followed by more words is ordinary text: the second run is given the same standard input, and
// none of it reaches the request.
TEST_F(Ask, MessageFromStdinAndAHyphenAsText) {
  auto o = opts();
  o.stdinBytes = "spent 1.25 on bread\n";
  auto r = e2e::run({"ask", "-"}, o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(jsonx::Str(sentBody("POST", "/api/v1/chat/messages"), "content"),
            "spent 1.25 on bread");
  sb_->clearLog();
  auto h = e2e::run({"ask", "-", "more"}, o);
  ASSERT_EQ(h.code, 0) << h.err;
  EXPECT_EQ(jsonx::Str(sentBody("POST", "/api/v1/chat/messages"), "content"), "- more");
}
