// The end of a turn: the cancel request after an interrupt, the outcome
// printed or written as one document, and the command's result.
#include <algorithm>

#include "assistant/turn.h"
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

void printFollowUps(const app& a, const turnState& t) {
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

Result<> finishTurn(const app& a, const turnState& t, const Result<>& streamed) {
  if (!streamed) {
    if (Context::interrupted() && !t.turnID.empty()) cancelTurn(a, t);
    return streamed;
  }
  if (a.json) {
    if (auto w = output::JSON(*a.stdOut, turnDocument(t)); !w) return w;
  } else {
    printFollowUps(a, t);
  }
  return resultOf(a, t);
}

}  // namespace budgora::assistant
