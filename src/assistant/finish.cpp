// The end of a turn: the cancel request after an interrupt, the outcome
// printed or written as one document, and the command's result.
#include <algorithm>

#include "app/classify.h"
#include "assistant/turn.h"
#include "cli/duration.h"
#include "core/text.h"
#include "output/output.h"

namespace budgora::assistant {

using cmd::app;

namespace {

bool retryable(std::string_view code) {
  static constexpr std::string_view kCodes[] = {
      "stale", "unknown", "overloaded", "interrupted", "rate_limited", "BGCHAT_TURN_TIMEOUT"};
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

void cancelTurn(const app& a, const turnState& t) {
  // Its own budget: the command's context is already over.
  const Context ctx = Context::background().withTimeout(kCancelBudget);
  (void)a.fetch(ctx, "POST", "chat/turns/" + httpclient::PathEscape(t.turnID) + "/cancel");
}

bool begun(const turnState& t) { return !t.turnID.empty() || !t.tools.empty() || !t.reply.empty(); }

std::string cutShortLine(const turnState& t) {
  return "the reply was cut short; read the stored reply with budgora chats show " +
         ui::CleanLine(t.chatID);
}

void printFollowUps(const app& a, const turnState& t) {
  // Exit 0 as the turn counts as done, but the person should know that what
  // they read may not be all of it.
  if (t.cutShort) a.warnText(cutShortLine(t));
  if (!trimSpace(t.limit).empty())
    a.warn("the reply stopped early ({}); ask it to continue", t.limit);
  for (const std::string& id : t.importIDs)
    if (t.reply.find("budgora://import/" + id) == std::string::npos)
      a.out.Println(reviewLine(a.out, id));
  for (const jsonx::Value& d : t.documents) {
    const std::string name = ui::CleanLine(jsonx::Str(d, "filename"));
    const std::string id = ui::CleanLine(jsonx::Str(d, "id"));
    if (a.out.Color)
      a.out.Println(a.out.Dim("File: ") + name + a.out.Dim(" · download: ") +
                    "budgora files download " + id);
    else
      a.out.Println("File: " + name + " · download: budgora files download " + id);
  }
  a.out.Flush();
  if (a.quiet) return;
  const std::string chat = ui::CleanLine(t.chatID);
  if (a.errs.Color)
    a.errs.Println(a.errs.Dim("chat " + chat + " · continue: ") +
                   a.errs.Accent("budgora ask --chat " + chat + " \"…\""));
  else
    a.errs.Println("chat_id " + chat);
  a.errs.Flush();
}

// The stream failed for good (dropped, timed out, interrupted) after the turn
// had started on the server: the reply is stored there and a tool may have
// changed data, so the failure names the chat and, once any tool ran, warns
// that a retry could make the same change again. With --json the outcome
// document still carries what the turn did, and the failure goes in it.
Result<> failedMidway(const Context& ctx, const cmd::Command& c, const app& a, const turnState& t,
                      const Err& e) {
  // The service does not say which tools only read, so any tool that ran
  // counts as a change that may have been made.
  const bool changed = !t.tools.empty();
  Err marked = changed ? Err::mark(cmd::ErrMaybeSaved, e) : e;
  if (!a.json) {
    // The error line carries no hint at a terminal: the warning says it.
    a.warnText(
        cutShortLine(t) +
        (changed ? "; a tool ran, so its change may have been saved: check before retrying" : ""));
    return fail(std::move(marked));
  }
  output::Error r;
  // The run wrapper leaves a silent record as it is, so the time-out is
  // worded here as it words it.
  if (ctx.deadlinePassed() && !Context::interrupted())
    r = output::record(output::Exit::Unavailable,
                       "timed out after " + cmd::formatDuration(cmd::timeoutFor(c)),
                       std::string(changed ? output::kHintMaybeSaved : cmd::kHintTimeout));
  else
    r = cmd::classify(marked);
  TRY(output::JSON(*a.stdOut, turnDocument(t, &r)));
  a.errs.Println("budgora: " + output::OneLine(ui::CleanLine(r.Msg)));
  a.errs.Flush();
  r.Silent = true;
  return fail(output::asErr(std::move(r)));
}

Result<> resultOf(const app& a, const turnState& t) {
  if (t.status == "done") return {};
  output::Error r;
  if (t.status == "canceled") {
    r.Code = int(output::Exit::Failed);
    r.Msg = "the reply was stopped";
    r.Silent = a.json;
    return fail(output::asErr(std::move(r)));
  }
  r.Code = int(retryable(t.errorCode) ? output::Exit::Unavailable : output::Exit::Failed);
  const std::string msg = ui::Clean(t.errorMessage);
  r.Msg = trimSpace(msg).empty()
              ? "the assistant could not answer (" + ui::CleanLine(t.errorCode) + ")"
              : msg;
  if (a.json) {
    a.errs.Println("budgora: " + output::OneLine(ui::CleanLine(r.Msg)));
    a.errs.Flush();
    r.Silent = true;
  }
  return fail(output::asErr(std::move(r)));
}

}  // namespace

Result<> finishTurn(const Context& ctx, const cmd::Command& c, const app& a, const turnState& t,
                    const Result<>& streamed) {
  if (!streamed) {
    if (Context::interrupted() && !t.turnID.empty()) cancelTurn(a, t);
    // A failure before the turn got anywhere has nothing of it to tell.
    if (!begun(t)) return streamed;
    return failedMidway(ctx, c, a, t, streamed.error());
  }
  if (a.json) {
    TRY(output::JSON(*a.stdOut, turnDocument(t)));
  } else {
    printFollowUps(a, t);
  }
  return resultOf(a, t);
}

}  // namespace budgora::assistant
