// `chats`: the stored conversations with the assistant.
#include <fmt/format.h>

#include <filesystem>

#include "app/classify.h"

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

struct listFlags {
  int limit = 15;
  bool all = false;
};

struct attachFlags {
  std::string chat;
  std::string timeout = formatDuration(std::chrono::minutes(5));
};

Result<> listChats(const Context& ctx, app& a, const Command& c, const listFlags& f) {
  if (f.limit < 1 || f.limit > 50) return fail(usagef(c, "--limit must be 1-50"));
  ui::Spinner s = a.spin("Loading chats");
  auto items = a.pageAll(ctx, kChat.path, f.limit, f.all ? 0 : f.limit);
  s.Stop();
  if (!items) return fail(items.error());
  jsonx::Object doc;
  doc.set("items", *items);
  return a.show(doc, [&] { printChats(a, *items); });
}

Result<> deleteChats(const Context& ctx, app& a, const Command& c, bool yes,
                     const std::vector<std::string>& ids) {
  std::vector<std::string> paths;
  for (const std::string& id : ids) {
    auto p = kChat.itemPath(c, id);
    if (!p) return fail(p.error());
    paths.push_back(std::move(*p));
  }
  if (auto ok = a.confirm(c, yes, kChat.confirmText(ids.size())); !ok) return ok;
  auto outs = a.parallel(ctx, "Deleting", int(paths.size()), [&](const Context& cx, int i) {
    return a.fetch(cx, "DELETE", paths[size_t(i)]);
  });
  return a.reportMany(ids, outs, "deleted", [](const std::string& id, const jsonx::Value&) {
    return "Deleted chat " + id;
  });
}

Result<> attachFiles(const Context& ctx, app& a, const attachFlags& f,
                     const std::vector<std::string>& files) {
  const std::string chatID = f.chat.empty() ? newUUID() : f.chat;
  auto outs = attachAll(ctx, a, "Uploading", chatID, files);
  if (a.json) {
    jsonx::Array entries;
    std::optional<int> firstCode;
    for (size_t i = 0; i < outs.size(); ++i) {
      jsonx::Object e;
      e.set("file", files[i]);
      e.set("ok", !outs[i].err);
      if (outs[i].err) {
        output::Error rec = classify(*outs[i].err);
        if (!firstCode) firstCode = rec.Code;
        e.set("error", jsonx::Get(rec.Doc(), "error"));
      } else {
        e.set("attachment", outs[i].v.value_or(jsonx::Value()));
      }
      entries.push_back(std::move(e));
    }
    jsonx::Object doc;
    doc.set("chat_id", chatID);
    doc.set("attachments", std::move(entries));
    if (auto w = output::JSON(*a.stdOut, doc); !w) return w;
    if (!firstCode) return {};
    output::Error r;
    r.Code = *firstCode;
    r.Msg = "some files were not attached";
    r.Silent = true;
    return fail(output::asErr(std::move(r)));
  }
  auto r =
      a.reportMany(files, outs, "attachments", [](const std::string& file, const jsonx::Value& v) {
        return std::filesystem::path(file).filename().string() + " is ready · attachment " +
               jsonx::Str(v, "id");
      });
  a.out.Println("chat_id " + ui::CleanLine(chatID));
  a.out.Flush();
  return r;
}

std::unique_ptr<Command> withList(std::unique_ptr<Command> c, listFlags& f) {
  c->flag(f.limit, "limit", "how many, 1-50");
  c->flag(f.all, "all", "every chat");
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return listChats(ctx, a, cmd, f);
  }));
  return c;
}

std::unique_ptr<Command> newShowCmd() {
  auto c = Command::make("show <chat_id>", "Read a chat's messages");
  auto& limit = c->own<int>(100);
  c->flag(limit, "limit", "messages, 1-250");
  c->args(exactly(1));
  c->run(run([&limit](const Context& ctx, app& a, Command& cmd,
                      std::vector<std::string> args) -> Result<> {
    auto p = kChat.itemPath(cmd, args[0]);
    if (!p) return fail(p.error());
    auto v = a.load(ctx, "Loading the chat", "GET", messagesPath(*p, limit));
    if (!v) return fail(v.error());
    return a.show(*v, [&] { printMessages(a, *v); });
  }));
  return c;
}

std::unique_ptr<Command> newRenameCmd() {
  auto c = Command::make("rename <chat_id> <title>", "Rename a chat");
  c->args(exactly(2));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto p = kChat.itemPath(cmd, args[0]);
        if (!p) return fail(p.error());
        jsonx::Object body;
        body.set("title", args[1]);
        return kit::write(ctx, a, "Renaming", "PATCH", *p, std::move(body),
                          [](const Context&, const app& a, const jsonx::Value& v) {
                            a.done("Renamed to " + ui::CleanLine(jsonx::Str(v, "title")));
                          });
      }));
  return c;
}

std::unique_ptr<Command> newDeleteCmd() {
  auto c = Command::make("delete <chat_id>...", "Delete chats for good (their attached files too)");
  c->aliases({"rm"});
  auto& yes = c->own<bool>(false);
  c->flag(yes, "yes", "do not ask for confirmation").shorthand('y');
  c->args(atLeast(1));
  c->run(run([&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return deleteChats(ctx, a, cmd, yes, args);
  }));
  return c;
}

std::unique_ptr<Command> newSearchCmd() {
  auto c = Command::make("search <words>", "Search every chat's messages");
  auto& limit = c->own<int>(8);
  c->flag(limit, "limit", "chats, 1-20");
  c->args(atLeast(1));
  c->run(run(
      [&limit](const Context& ctx, app& a, Command&, std::vector<std::string> args) -> Result<> {
        auto v = a.load(ctx, "Searching", "GET", searchPath(args, limit));
        if (!v) return fail(v.error());
        return a.show(*v, [&] { printMatches(a, jsonx::List(*v, "items")); });
      }));
  return c;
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

std::unique_ptr<Command> newChatsCmd() {
  auto c = Command::make("chats",
                         "Your chats with the assistant: list, read, search, rename, "
                         "delete, attach files");
  // The group and `list` share one pair of values: `chats --limit 5` is `chats list --limit 5`.
  auto& f = c->own<listFlags>();
  c = withList(std::move(c), f);
  c->aliases({"chat"}).longHelp(kChatsLong).example(kChatsExample);
  c->add(withList(Command::make("list", "List chats, newest first"), f));
  c->add(newShowCmd());
  c->add(newSearchCmd());
  c->add(newRenameCmd());
  c->add(newDeleteCmd());
  c->add(newAttachCmd());
  return c;
}

}  // namespace budgora::cmd
