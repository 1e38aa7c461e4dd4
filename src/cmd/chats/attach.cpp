// Files into a chat: each read, sent as a multipart form, then asked after
// until the server has read it.
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "auth/session.h"
#include "cmd/chats/chats.h"
#include "output/output.h"

namespace budgora::cmd::chats {

namespace {

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::unexpected<Err> overLimit(const std::string& path) {
  return fail(output::failure(
      output::Exit::Failed,
      fmt::format("{} is over 4 MB, the chat's limit (store it with `budgora files upload` "
                  "instead)",
                  ui::CleanLine(baseName(path)))));
}

struct fdClose {
  int fd;
  ~fdClose() {
    if (fd >= 0) ::close(fd);
  }
};

// Only a regular file is read (links followed). It is opened without
// blocking, so a FIFO or a device named like a file cannot hold the command
// where neither its time-out nor an interrupt reaches it, and a device's
// endless or empty bytes never go out as a file.
Result<std::string> readUpload(const std::string& path) {
  auto unreadable = [&](std::string why) {
    return fail(output::failure(output::Exit::Usage, "cannot read " + path + ": " + why));
  };
  const fdClose f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) return unreadable(std::strerror(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return unreadable(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return unreadable("is a directory");
  if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
  // The size is checked before the bytes are read, so a huge file costs nothing.
  if (uint64_t(st.st_size) > kMaxAttachment) return overLimit(path);
  // Read to the end, which may lie past the size seen if the file grows
  // meanwhile, but never more than one byte over the limit.
  std::string bytes(size_t(st.st_size) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > kMaxAttachment) return overLimit(path);
      bytes.resize(std::min(bytes.size() * 2, kMaxAttachment + 1));
    }
    const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(std::strerror(errno));
    if (n == 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  return bytes;
}

Result<jsonx::Value> decodeAnswer(std::string_view body) {
  auto v = jsonx::Decode(body);
  if (!v) return fail(Err::wrapf("unreadable answer", v.error()));
  return std::move(*v);
}

// The first answer: {"attachment": {...}}.
Result<jsonx::Value> upload(const Context& ctx, const app& a, const std::string& chatID,
                            const std::string& path, std::string bytes) {
  const std::string url = apiPath(a.apiURL, "chat/attachments");
  if (a.transport) {
    const Answer ans = TRY(a.transport(ctx, call{"POST", url, std::nullopt}));
    return decodeAnswer(ans.body);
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
  const httpclient::Response resp = TRY(a.session->Do(ctx, factory));
  if (resp.body.size() > kMaxUploadAnswer) return fail("unreadable answer: larger than 1 MiB");
  return decodeAnswer(resp.body);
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
  std::string bytes = TRY(readUpload(path));
  const jsonx::Value first = TRY(upload(ctx, a, chatID, path, std::move(bytes)));
  const jsonx::Value* found = attachmentOf(first, false);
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
    const jsonx::Value next =
        TRY(a.fetch(ctx, "GET", "chat/attachments/" + httpclient::PathEscape(id)));
    const jsonx::Value* got = attachmentOf(next, true);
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
