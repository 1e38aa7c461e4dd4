// Files into a chat: each read, sent as a multipart form, then asked after
// until the server has read it.
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "auth/session.h"
#include "cmd/chats/chats.h"
#include "output/output.h"

namespace budgora::cmd::chats {

namespace {

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

Result<std::string> readUpload(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto unreadable = [&](std::string why) {
    return fail(output::failure(output::Exit::Usage, "cannot read " + path + ": " + why));
  };
  if (!in) return unreadable(std::strerror(errno));
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return unreadable("is a directory");
  // The size is checked before the bytes are read, so a huge file costs nothing.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return unreadable("cannot tell its size");
  if (size_t(size) > kMaxAttachment)
    return fail(output::failure(
        output::Exit::Failed,
        fmt::format("{} is over 4 MB, the chat's limit (store it with `budgora files upload` "
                    "instead)",
                    ui::CleanLine(baseName(path)))));
  in.seekg(0);
  std::string bytes(size_t(size), '\0');
  if (!in.read(bytes.data(), size)) return unreadable("read failed");
  return bytes;
}

// The first answer: {"attachment": {...}}.
Result<jsonx::Value> upload(const Context& ctx, const app& a, const std::string& chatID,
                            const std::string& path, std::string bytes) {
  const std::string url = apiPath(a.apiURL, "chat/attachments");
  if (a.transport) {
    auto ans = a.transport(ctx, call{"POST", url, std::nullopt});
    if (!ans) return fail(ans.error());
    auto v = jsonx::Decode(ans->body);
    if (!v) return fail(Err::wrapf("unreadable answer", v.error()));
    return std::move(*v);
  }
  auto factory = [&]() -> Result<httpclient::Request> {
    httpclient::Request req("POST", url);
    req.setHeader("Accept", "application/json");
    httpclient::Part chat, file;
    chat.name = "chat_id";
    chat.data = chatID;
    file.name = "file";
    file.filename = baseName(path);
    file.contentType = contentTypeOf(path);
    file.data = bytes;
    req.multipart.push_back(std::move(chat));
    req.multipart.push_back(std::move(file));
    return req;
  };
  auto resp = a.session->Do(ctx, factory);
  if (!resp) return fail(resp.error());
  if (resp->body.size() > kMaxUploadAnswer) return fail("unreadable answer: larger than 1 MiB");
  auto v = jsonx::Decode(resp->body);
  if (!v) return fail(Err::wrapf("unreadable answer", v.error()));
  return std::move(*v);
}

const jsonx::Value* attachmentOf(const jsonx::Value& answer, bool orItself) {
  const jsonx::Value& inner = jsonx::Get(answer, "attachment");
  if (inner.isObject()) return &inner;
  if (orItself && answer.isObject()) return &answer;
  return nullptr;
}

}  // namespace

Result<jsonx::Value> attachFile(const Context& ctx, const app& a, const std::string& chatID,
                                const std::string& path) {
  auto bytes = readUpload(path);
  if (!bytes) return fail(bytes.error());
  auto first = upload(ctx, a, chatID, path, std::move(*bytes));
  if (!first) return fail(first.error());
  const jsonx::Value* found = attachmentOf(*first, false);
  // Without an id there is nothing to ask after.
  if (!found || jsonx::Str(*found, "id").empty())
    return fail("unreadable answer: it names no attachment");
  jsonx::Value att = *found;
  // Polls go to the id of the first answer, whatever later answers say.
  const std::string id = jsonx::Str(att, "id");
  for (;;) {
    const std::string status = jsonx::Str(att, "status");
    if (status == "ready") return att;
    if (status == "rejected")
      return fail(
          output::failure(output::Exit::Failed,
                          fmt::format("{} was not accepted ({}): {}", ui::CleanLine(baseName(path)),
                                      ui::CleanLine(jsonx::Str(att, "reason")),
                                      ui::CleanLine(jsonx::Str(att, "detail"))),
                          "use another file"));
    if (!ctx.sleepFor(std::chrono::seconds(1)))
      return fail(ctx.err().value_or(Err::of(ErrCanceled)));
    auto next = a.fetch(ctx, "GET", "chat/attachments/" + httpclient::PathEscape(id));
    if (!next) return fail(next.error());
    const jsonx::Value* got = attachmentOf(*next, true);
    att = got ? *got : jsonx::Value();
  }
}

std::vector<outcome> attachAll(const Context& ctx, const app& a, std::string_view label,
                               const std::string& chatID, const std::vector<std::string>& files) {
  return a.parallel(ctx, label, int(files.size()), [&](const Context& c, int i) {
    return attachFile(c, a, chatID, files[size_t(i)]);
  });
}

}  // namespace budgora::cmd::chats
