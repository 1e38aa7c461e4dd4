// `chats`: the stored conversations with the assistant.
#include "cmd/chats/chats.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

using namespace chats;

constexpr const char* kChatsLong =
    "Chats with the Budgora assistant (write in one with `budgora ask --chat <id>`).\n"
    "With no subcommand it lists the newest chats.";

constexpr const char* kChatsExample =
    "  budgora chats\n"
    "  budgora chats show 6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f\n"
    "  budgora chats search \"rent\"\n"
    "  budgora chats attach bill.pdf      # prints a new chat id with the file ready to use";

constexpr const char* kAttachLong =
    "Upload files (PDF, PNG, JPEG, WebP or CSV, 4 MB each, 5 per message) into a chat, wait "
    "until\n"
    "the server has read them, and print their ids. Without --chat a new chat id is made.\n"
    "Then: `budgora ask --chat <id> \"import this statement\"`, or call the import tools with\n"
    "`budgora call start_statement_import --chat <id> …`. Unsent files expire after 24 hours.";

// With no flag, the query that showing builds is "?limit=100".
struct showFlags {
  int limit = 100;
};

struct attachFlags {
  std::string chat;
  // Held as text because durationFlag binds to a string; formatDuration writes the default in that
  // form.
  std::string timeout = formatDuration(std::chrono::minutes(5));
};

// Reads one chat: suffix and more supply the end of the path and its query, and done hands the
// answer to printMessages, leaving the arguments aside.
kit::actionVerb<showFlags> showing() {
  return {.use = "show <chat_id>",
          .shortHelp = "Read a chat's messages",
          .label = "Loading the chat",
          .method = "GET",
          .suffix = "/messages",
          .bind = [](Command& c, showFlags& f) { c.flag(f.limit, "limit", "messages, 1-250"); },
          .more = [](const Context&, const app&, const Command&, const showFlags& f)
              -> Result<std::string> { return "?limit=" + std::to_string(f.limit); },
          .done = [](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l,
                     const std::vector<std::string>&) { printMessages(s, v, l); }};
}

// Sends the new title as the only field of a PATCH. A title of several words must be quoted: an id
// followed by two loose words makes three arguments, which exactly(2) refuses.
kit::actionVerb<> renaming() {
  return {.use = "rename <chat_id> <title>",
          .shortHelp = "Rename a chat",
          .label = "Renaming",
          .method = "PATCH",
          .body = [](const Context&, const app&, const Command&, const kit::noFlags&,
                     const std::vector<std::string>& args) -> Result<Body> {
            jsonx::Object body;
            // args[0] is the chat id and args[1] the title; exactly(2) below is what makes this
            // index valid.
            body.set("title", args[1]);
            return Body(std::move(body));
          },
          .done =
              [](const kit::screen& s, const jsonx::Value& v, const kit::lookups&,
                 const std::vector<std::string>&) {
                // Shows the title from the server's answer, not the one typed, so the user sees
                // what the server reports.
                s.done("Renamed to " + ui::CleanLine(jsonx::Str(v, "title")));
              },
          .args = exactly(2)};
}

std::unique_ptr<Command> newSearchCmd() {
  auto c = Command::make("search <words>", "Search every chat's messages");
  // The command owns this value, so the reference captured by the run lambda stays valid after
  // this function returns. A plain local would be gone by the time the command runs.
  auto& limit = c->own<int>(8);
  c->flag(limit, "limit", "chats, 1-20");
  c->args(atLeast(1));
  // Words need no quotes: atLeast(1) lets several through and searchPath joins them into one
  // query.
  c->run(run([&limit](const Context& ctx, app& a, Command&, std::vector<std::string> args) {
    return kit::showItem(ctx, a, "Searching", searchPath(args, limit), "", kit::need::none,
                         printMatches);
  }));
  return c;
}

// Uploads the files, then reports them in one of two forms: a single JSON document, or a line per
// file followed by the chat id. In both, a failed file still leaves the others in the report and
// makes the command fail.
Result<> attachFiles(const Context& ctx, app& a, const attachFlags& f,
                     const std::vector<std::string>& files) {
  // A new id is made here, without asking the server, and before the uploads start, so that all
  // files land in the same chat.
  const std::string chatID = f.chat.empty() ? newUUID() : f.chat;
  const std::vector<outcome> outs = attachAll(ctx, a, "Uploading", chatID, files);
  if (a.json) {
    attached got = attachedDoc(chatID, files, outs);
    // The document is written before the exit code is settled, so a partly failed run still prints
    // every entry.
    TRY(output::JSON(*a.stdOut, got.doc));
    if (!got.firstCode) return {};
    output::Error r;
    r.Code = *got.firstCode;
    r.Msg = "some files were not attached";
    // The document already holds each file's own error. This one is there to carry the exit code
    // of the first file that failed.
    r.Silent = true;
    return fail(output::asErr(std::move(r)));
  }
  // The result is held back until the chat id is printed; returning it at once would hide the id,
  // which is needed to go on with the files that did arrive.
  const Result<> reported = a.reportMany(files, outs, "attachments", readyLine);
  printChatID(kit::screen(a), chatID);
  return reported;
}

}  // namespace

std::unique_ptr<Command> chats::newAttachCmd() {
  auto c = Command::make(
      "attach <file>...",
      "Upload files into a chat (for `ask` or the statement-import tools); waits until read");
  c->longHelp(kAttachLong);
  auto& f = c->own<attachFlags>();
  c->flag(f.chat, "chat", "the chat (default: a new one)");
  c->durationFlag(f.timeout, "timeout", "give up after this long");
  c->args(atLeast(1));
  c->run(run([&f](const Context& ctx, app& a, Command&, std::vector<std::string> args) {
    return attachFiles(ctx, a, f, args);
  }));
  return c;
}

// Builds the whole command group. kChat gives the noun and the base path the actions share, while
// showing and renaming add only what is particular to them. The list step wires the flags
// together: bindList declares them, listRoute checks them, and printChats shows the answer.
std::unique_ptr<Command> newChatsCmd() {
  return kit::group(kChat, "chats",
                    "Your chats with the assistant: list, read, search, rename, delete, attach "
                    "files")
      .aliases({"chat"})
      .longHelp(kChatsLong)
      .example(kChatsExample)
      .list<listFlags>({.label = "Loading chats",
                        .bind = bindList,
                        .path = listRoute,
                        .gather = &listFlags::page,
                        .print = printChats},
                       "List chats, newest first")
      .action(showing())
      .command(newSearchCmd())
      .action(renaming())
      .remove("Delete chats for good (their attached files too)", "delete <chat_id>...")
      .command(newAttachCmd())
      .build();
}

}  // namespace budgora::cmd
