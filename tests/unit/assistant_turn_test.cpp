// Running a turn over a stub transport and finishing it: the line a reply
// leaves open, an answer that is not a stream, a turn the server forgot, and
// a stream that fails for good after the turn had started.
#include <gtest/gtest.h>

#include "app/classify.h"
#include "assistant/turn.h"
#include "auth/oauth.h"
#include "printing.h"

using namespace budgora;
using namespace budgora::cmd;
using namespace budgora::assistant;

namespace {

// An event-stream answer; every request after the first gets `later`.
struct Stub {
  // Every address requested, in order, so a test can count the requests and see where a resume
  // went.
  std::vector<std::string> urls;
  // n is the number of the request, starting at 0, which lets a test answer the resume differently
  // from the first request.
  std::function<Result<Answer>(int n)> answer;

  // The transport keeps a pointer to this stub, so the stub must stay alive and in place for as
  // long as the app may send requests. The address is stored before the answer is chosen, hence
  // the -1: the first call sees a size of 1 and asks for answer 0.
  void attach(app& a) {
    a.transport = [this](const Context&, const call& k) -> Result<Answer> {
      urls.push_back(k.url);
      return answer(int(urls.size()) - 1);
    };
  }
};

// The content type is what makes streamTurn read the body as events; with another type, or none,
// it reports that the answer was not a stream.
Answer stream(std::string body) {
  Answer ans{std::move(body), {}, 200};
  ans.headers.set("Content-Type", "text/event-stream");
  return ans;
}

// One complete event, closed by its blank line. The text is put into the JSON without escaping, so
// it must not hold quotes or backslashes.
std::string delta(std::string_view text, int seq) {
  return "data: {\"type\":\"assistant.delta\",\"turn_id\":\"T1\",\"seq\":" + std::to_string(seq) +
         ",\"text\":\"" + std::string(text) + "\"}\n\n";
}

// A time-out of zero has run out by the time the context is first checked, so the tests need not
// wait.
Context pastDeadline() { return Context::background().withTimeout(std::chrono::nanoseconds(0)); }

// An interrupt or a time-out mid-line ends the reply's line before the error
// line is written under it.
TEST(StreamTurn, AnEndedContextClosesTheOpenLine) {
  Printing s;
  Stub stub;
  stub.answer = [](int) -> Result<Answer> { return stream(delta("waiting", 1)); };
  stub.attach(s.a);
  turnState t;
  t.chatID = "C1";
  // The stub does not look at the context, so the text arrives although the time is up. The body
  // then ends without a closing event, which would normally lead to a resume; the ended context
  // prevents that, so one request is all there is.
  const Result<> r = streamTurn(pastDeadline(), s.a, "POST", "chat/messages", t, Body());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrDeadlineExceeded)) << r.error().message();
  EXPECT_EQ(s.out.str(), "waiting\n");
  EXPECT_EQ(stub.urls.size(), 1u);
}

TEST(StreamTurn, AnAnswerThatIsNotAStreamSaysSo) {
  struct Case {
    int status;
    std::string type, body, want;
  };
  // The message names the media type without its parameters, so "; charset=utf-8" is dropped, and
  // leaves the type out if none was sent. Control characters from the header are removed before
  // they can reach the terminal.
  const std::vector<Case> cases = {
      {200, "application/json; charset=utf-8", R"({"ok":true,"message":"fine"})",
       "the server's answer was not an event stream (HTTP 200, application/json)"},
      {202, "", "", "the server's answer was not an event stream (HTTP 202)"},
      {200, "text/\x1b[31mplain\x07", "hi",
       "the server's answer was not an event stream (HTTP 200, text/[31mplain)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    Printing s;
    Stub stub;
    stub.answer = [&](int) -> Result<Answer> {
      Answer ans{c.body, {}, c.status};
      if (!c.type.empty()) ans.headers.set("Content-Type", c.type);
      return ans;
    };
    stub.attach(s.a);
    turnState t;
    const Result<> r = streamTurn(Context::background(), s.a, "POST", "chat/messages", t, Body());
    ASSERT_FALSE(r);
    const output::Error rec = classify(r.error());
    EXPECT_EQ(rec.Msg, c.want);
    EXPECT_EQ(rec.Status, c.status);
    EXPECT_EQ(s.out.str(), "");
  }
}

// A resume that finds the turn gone ends it as done; text mode says on stderr
// that the reply may be only part of it, and still exits 0.
TEST(StreamTurn, AForgottenTurnIsCutShortAndSaysSo) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    Printing s(false, json);
    Stub stub;
    // The first answer breaks off after one delta, so streamTurn asks for the rest, and that
    // second request meets a 404.
    stub.answer = [](int n) -> Result<Answer> {
      if (n == 0) return stream(delta("part", 1));
      auth::HTTPError gone;
      gone.Status = 404;
      return fail(auth::asErr(gone));
    };
    stub.attach(s.a);
    turnState t;
    t.chatID = "C1";
    const Result<> streamed =
        streamTurn(Context::background(), s.a, "POST", "chat/messages", t, Body());
    ASSERT_TRUE(streamed) << streamed.error().message();
    ASSERT_EQ(stub.urls.size(), 2u);
    // The resume address is built from what the delta carried: turn_id T1 and seq 1, the last
    // event handled.
    EXPECT_TRUE(stub.urls[1].ends_with("/chat/turns/T1/events?after_seq=1")) << stub.urls[1];
    auto root = Command::make("ask");
    EXPECT_TRUE(finishTurn(Context::background(), *root, s.a, t, streamed));
    const std::string warning =
        "the reply was cut short; read the stored reply with budgora chats show C1";
    // With JSON the warning moves from stderr into the document, as its single notice, so a
    // program reading the output still learns that the reply may be incomplete.
    if (json) {
      EXPECT_EQ(s.err.str().find(warning), std::string::npos) << s.err.str();
      auto doc = jsonx::DecodeExact(s.out.str());
      ASSERT_TRUE(doc) << s.out.str();
      EXPECT_EQ(jsonx::Str(*doc, "status"), "done");
      EXPECT_EQ(jsonx::List(*doc, "notices").size(), 1u);
    } else {
      // The newline was not sent by the server: the open line is closed before the warning and the
      // chat id are written to stderr.
      EXPECT_EQ(s.out.str(), "part\n");
      EXPECT_EQ(s.err.str(), "budgora: warning: " + warning + "\nchat_id C1\n");
    }
  }
}

// A turn whose stream failed for good after a tool ran.
struct Midway {
  Printing s;
  turnState t;
  std::string timeout = "2s";
  std::unique_ptr<Command> c = Command::make("ask");

  Midway(bool json, bool tool) : s(false, json) {
    // The time-out message quotes this flag, which is how the tests below come to expect "timed
    // out after 2s".
    c->durationFlag(timeout, "timeout", "give up");
    t.chatID = "C1";
    t.turnID = "T1";
    // Set directly in the state and never sent through a printer, so it does not show up on stdout
    // by itself.
    t.reply = "Recor";
    if (tool) {
      auto rec = std::make_shared<jsonx::Object>();
      rec->set("call_id", "call_1");
      rec->set("tool", "add_expense");
      rec->set("status", "ok");
      t.tools.push_back(rec);
      // The list and the lookup by call id share one record, so a change made through either is
      // seen in both.
      t.toolsByCall["call_1"] = rec;
    }
  }
  Result<> finish(const Context& ctx, Err e) { return finishTurn(ctx, *c, s.a, t, fail(e)); }
};

const Err kDropped("the reply stream ended early: unexpected EOF");

TEST(FinishTurn, AFailedStreamNamesTheChatAndWarnsOfAChange) {
  struct Case {
    const char* name;
    bool tool;
    std::string hint, warning;
  };
  const std::string cut =
      "the reply was cut short; read the stored reply with budgora chats show C1";
  // What differs is whether a tool ran: if so, a retry could repeat a change already made, so the
  // error becomes ErrMaybeSaved and both the hint and the warning say to check first. The message
  // and exit code 5 are the same either way.
  const std::vector<Case> cases = {
      {"a tool ran", true, std::string(output::kHintMaybeSaved),
       cut + "; a tool ran, so its change may have been saved: check before retrying"},
      {"no tool", false, std::string(kHintLater), cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Midway m(false, c.tool);
    const Result<> r = m.finish(Context::background(), kDropped);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().is(ErrMaybeSaved), c.tool);
    const output::Error rec = classify(r.error());
    EXPECT_EQ(rec.Code, 5);
    EXPECT_EQ(rec.Msg, kDropped.message());
    EXPECT_EQ(rec.Hint, c.hint);
    EXPECT_EQ(m.s.err.str(), "budgora: warning: " + c.warning + "\n");
    EXPECT_EQ(m.s.out.str(), "");
  }
}

TEST(FinishTurn, WithJSONTheDocumentKeepsTheToolsAndCarriesTheFailure) {
  struct Case {
    const char* name;
    bool tool, timedOut;
    std::string msg, hint;
  };
  const std::vector<Case> cases = {
      {"dropped after a tool", true, false, kDropped.message(),
       std::string(output::kHintMaybeSaved)},
      {"timed out after a tool", true, true, "timed out after 2s",
       std::string(output::kHintMaybeSaved)},
      {"timed out, no tool", false, true, "timed out after 2s", std::string(kHintTimeout)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Midway m(true, c.tool);
    const Context ctx = c.timedOut ? pastDeadline() : Context::background();
    // A timed-out turn has both signs of it, an ended context and the matching error; the dropped
    // stream has neither.
    const Result<> r = m.finish(ctx, c.timedOut ? Err::of(ErrDeadlineExceeded) : kDropped);
    ASSERT_FALSE(r);
    const output::Error* rec = output::recordOf(r.error());
    ASSERT_NE(rec, nullptr);
    // finishTurn has already written the error line to stderr, as checked below, so the record is
    // marked silent to keep it from being printed a second time.
    EXPECT_TRUE(rec->Silent);
    EXPECT_EQ(rec->Code, 5);
    auto doc = jsonx::DecodeExact(m.s.out.str());
    ASSERT_TRUE(doc) << m.s.out.str();
    EXPECT_EQ(jsonx::Str(*doc, "chat_id"), "C1");
    EXPECT_EQ(jsonx::Str(*doc, "status"), "error");
    // The tools stay in the document although the turn failed, so the reader can see what may have
    // been changed.
    EXPECT_EQ(jsonx::List(*doc, "tools").size(), c.tool ? 1u : 0u);
    EXPECT_EQ(jsonx::Str(*doc, "error", "message"), c.msg);
    EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), c.hint);
    EXPECT_EQ(jsonx::Str(*doc, "error", "exit_code"), "5");
    EXPECT_EQ(m.s.err.str(), "budgora: " + c.msg + "\n");
  }
}

// A failure before the turn got anywhere is passed up as it was, with
// nothing printed: there is no chat to read yet.
TEST(FinishTurn, AFailureBeforeTheTurnStartedIsUnchanged) {
  for (const bool json : {false, true}) {
    Midway m(json, false);
    // With the turn id and the reply gone, only the chat id is left, and that alone does not count
    // as a turn that has started.
    m.t.turnID.clear();
    m.t.reply.clear();
    auth::HTTPError refused;
    refused.Status = 503;
    const Result<> r = m.finish(Context::background(), auth::asErr(refused));
    ASSERT_FALSE(r);
    // The HTTP error itself must still be reachable, so that whoever handles the failure later can
    // go by its status.
    EXPECT_NE(r.error().as<auth::HTTPError>(), nullptr);
    EXPECT_FALSE(r.error().is(ErrMaybeSaved));
    EXPECT_EQ(m.s.out.str(), "");
    EXPECT_EQ(m.s.err.str(), "");
  }
}

}  // namespace
