// `ask`: one message to the assistant, its reply followed as it is written.
#include <fmt/format.h>

#include <istream>

#include "assistant/turn.h"
#include "cmd/chats/chats.h"
#include "core/text.h"
#include "core/utf8.h"

namespace budgora::cmd {

namespace {

using namespace chats;

constexpr const char* kAskLong =
    "Send a message to the Budgora assistant, the same one as in the app, and print its reply\n"
    "while it is being written. Tool activity (for example \"Recording Trader Joe's\") shows on\n"
    "stderr. Without --chat a new chat is started and its id printed, so that you can go on\n"
    "with --chat. --attach sends files (PDF, photo, CSV; 4 MB each, up to 5), e.g. a card bill\n"
    "to import. The message comes from the arguments, or from stdin with \"-\".\n"
    "With --json one document is printed at the end: chat_id, turn_id, status, text, tools,\n"
    "import_ids, documents and error.\n"
    "For exact, fast work an agent can call the assistant's tools directly instead, with\n"
    "`budgora call` and `budgora batch`.";

constexpr const char* kAskExample =
    "  budgora ask \"how am I doing this month?\"\n"
    "  budgora ask \"import this card bill\" --attach bill.pdf\n"
    "  budgora ask --chat 6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f \"and last month?\"\n"
    "  echo \"spent 12.50 on coffee\" | budgora ask - --json";

// The values bound in newAskCmd. `fresh` changes nothing by itself, since a new chat is the
// default: it only lets ask refuse --new given beside --chat.
struct askFlags {
  std::string chat;
  bool fresh = false;
  std::vector<std::string> attach;
  std::string timeout = formatDuration(std::chrono::minutes(15));
};

// Joins the arguments with single spaces, so that quotes are optional: `ask how am I` sends "how
// am I". Only a message that is exactly "-" reads stdin; `ask - now` sends the text "- now".
Result<std::string> messageOf(const app& a, const Command& c,
                              const std::vector<std::string>& args) {
  std::string msg;
  for (const std::string& w : args) msg += (msg.empty() ? "" : " ") + w;
  if (msg == "-") {
    // `in` is a pointer that may be null, so it is tested before the first read.
    if (!a.in) return fail(usagef(c, "cannot read the message from stdin: no standard input"));
    // Cut silently at the limit: a message is not a file. One byte more is
    // read to see whether the cut falls inside a character, which is then
    // left out whole.
    std::string got(kMaxMessage + 1, '\0');
    // Input shorter than the buffer sets eof and fail on the stream, which is the normal case
    // here. That is why only bad(), a real read error, is refused next.
    a.in->read(got.data(), std::streamsize(got.size()));
    if (a.in->bad()) return fail(usagef(c, "cannot read the message from stdin: read error"));
    // Drop the unread tail first: the buffer was filled with NUL bytes, and without this resize
    // cutAt would take them for text.
    got.resize(size_t(a.in->gcount()));
    got.resize(utf8::cutAt(got, kMaxMessage));
    msg = std::move(got);
  }
  // Trimming comes after both sources have met, so it also takes off the newline `echo` leaves. A
  // message of blanks alone becomes empty and is refused below.
  msg = std::string(trimSpace(msg));
  if (msg.empty())
    return fail(usagef(c, "write a message, e.g. budgora ask \"how am I doing this month?\""));
  return msg;
}

// The files uploaded into the chat, their ids in --attach order; the first
// failure in that order is the command's, and the turn does not start.
Result<jsonx::Array> attachmentIDs(const Context& ctx, const app& a, const std::string& chatID,
                                   const std::vector<std::string>& files) {
  jsonx::Array ids;
  if (files.empty()) return ids;
  for (const outcome& o : attachAll(ctx, a, "Reading your files", chatID, files)) {
    // Returning here drops the ids gathered so far, so the caller gets either one id per file or
    // an error.
    if (o.err) return fail(*o.err);
    ids.push_back(jsonx::Str(o.v.value_or(jsonx::Value()), "id"));
  }
  return ids;
}

// Runs in the order message, flag checks, uploads, turn. The checks need no network and stand
// before the uploads, so a refused command has sent no file.
Result<> ask(const Context& ctx, app& a, const Command& c, const askFlags& f,
             const std::vector<std::string>& args) {
  const std::string msg = TRY(messageOf(a, c, args));
  if (f.attach.size() > size_t(kMaxAttachments))
    return fail(usagef(c, "at most 5 files per message"));
  if (!f.chat.empty() && f.fresh) return fail(usagef(c, "--chat and --new do not go together"));
  // The id of a new chat is made here and not taken from an answer, because the uploads and then
  // the message must name the same chat before any reply exists.
  const std::string chatID = f.chat.empty() ? newUUID() : f.chat;

  jsonx::Array ids = TRY(attachmentIDs(ctx, a, chatID, f.attach));
  jsonx::Object body;
  body.set("chat_id", chatID);
  body.set("content", msg);
  // Without files the field is left out of the body altogether; no empty list is sent.
  if (!ids.empty()) body.set("attachment_ids", std::move(ids));

  assistant::turnState t;
  t.chatID = chatID;
  // The result is kept and not unwrapped with TRY: finishTurn has to run after a failed stream
  // too, with whatever `t` had gathered by then.
  const Result<> streamed =
      assistant::streamTurn(ctx, a, "POST", "chat/messages", t, Body(std::move(body)));
  return assistant::finishTurn(ctx, c, a, t, streamed);
}

}  // namespace

std::unique_ptr<Command> newAskCmd() {
  auto c =
      Command::make("ask [<message>|-]", "Talk to the Budgora assistant (replies stream live)");
  c->longHelp(kAskLong).example(kAskExample);
  // The command owns the flags, because the bindings and the handler below hold references to them
  // that are used after this function has returned.
  auto& f = c->own<askFlags>();
  c->flag(f.chat, "chat", "continue this chat (default: a new chat)");
  c->flag(f.fresh, "new", "start a new chat (the default)");
  c->flag(f.attach, "attach", "attach a file (repeatable, up to 5)");
  c->durationFlag(f.timeout, "timeout",
                  "give up waiting after this long (the reply keeps going on the server)");
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return ask(ctx, a, cmd, f, args);
  }));
  return c;
}

}  // namespace budgora::cmd
