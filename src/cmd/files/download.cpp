// Saving a file's original: a name that can only land in the target folder,
// the bytes written to a partial file and moved into place only when whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "auth/oauth.h"
#include "cmd/files/files.h"

namespace budgora::cmd::files {

std::string saveName(std::string_view serviceName, std::string_view id) {
  std::string name(serviceName);
  for (char& c : name)
    if (c == '\\') c = '/';
  name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  const bool unusable =
      name.empty() || name == "." || name.starts_with('.') || name.find('\0') != std::string::npos;
  if (!unusable) return name;
  // The id stands in; as typed, except that it must not name a folder either.
  std::string fallback(id);
  for (char& c : fallback)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (fallback.empty() || fallback.starts_with('.')) fallback = "_" + fallback;
  return fallback;
}

std::string targetPath(std::string_view out, std::string_view name) {
  if (out.empty()) return std::string(name);
  std::error_code ec;
  if (std::filesystem::is_directory(std::string(out), ec))
    return (std::filesystem::path(std::string(out)) / std::string(name)).string();
  return std::string(out);
}

Result<int64_t> downloadTo(const Context& ctx, const app& a, const std::string& url, int fd,
                           ui::Progress* progress) {
  httpclient::Request req("GET", url.starts_with("/") ? a.apiURL + url : url);
  if (progress) req.onLength = [progress](uint64_t n) { progress->expect(n); };
  int64_t written = 0;
  std::string failed;
  auto resp = a.http.Do(ctx, req, [&](std::string_view chunk) {
    while (!chunk.empty()) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = std::strerror(errno);
        return false;
      }
      chunk.remove_prefix(size_t(n));
      written += n;
      if (progress) progress->advance(uint64_t(n));
    }
    return true;
  });
  if (!failed.empty()) return fail("cannot write the download: " + failed);
  if (!resp) return fail(resp.error());
  if (resp->status != 200) return fail(auth::asErr(auth::ReadHTTPError(*resp)));
  return written;
}

}  // namespace budgora::cmd::files
