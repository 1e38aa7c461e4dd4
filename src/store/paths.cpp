#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "httpclient/httpclient.h"
#include "store/store.h"

namespace budgora::store {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

Result<fs::path> userConfigDir() {
  if (std::string x = env("XDG_CONFIG_HOME"); !x.empty()) {
    if (!fs::path(x).is_absolute()) return fail("path in $XDG_CONFIG_HOME is relative");
    return fs::path(x);
  }
  std::string home = env("HOME");
  if (home.empty()) return fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
  return fs::path(home) / ".config";
}

// mkdir -p with 0700 for every directory it makes.
Result<> makeDirs(const fs::path& dir) {
  fs::path acc;
  for (const auto& part : dir) {
    acc /= part;
    if (::mkdir(acc.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail("not a directory");
  return {};
}

// Tightens the directory to 0700 when it is ours. A shared directory (owned
// by someone else, or sticky like /tmp) is left as it is: changing it would
// break it for its other users, and the files in it are 0600 anyway.
void tighten(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return;
  if (st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX)) return;
  if ((st.st_mode & 0077) != 0) ::chmod(dir.c_str(), st.st_mode & 0700);
}

}  // namespace

Result<fs::path> ConfigDirPath() {
  if (std::string own = env("BUDGORA_CONFIG_DIR"); !own.empty()) return fs::path(own);
  auto base = userConfigDir();
  if (!base) return fail(Err::wrapf("cannot find the user config directory", base.error()));
  return *base / "budgora";
}

Result<fs::path> ConfigDir() {
  auto where = TRY(ConfigDirPath());
  fs::path dir = where;
  if (auto r = makeDirs(dir); !r)
    return fail(Err::wrapf(ErrLocal, "cannot create " + dir.string(), r.error()));
  tighten(dir);
  return dir;
}

std::string Account(std::string_view apiURL) {
  auto u = httpclient::ParseURL(apiURL);
  if (!u || u->host.empty()) return std::string(apiURL);
  return u->port.empty() ? u->host : u->host + ":" + u->port;
}

std::string safeName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '[' || c == ']') continue;
    out += (c == ':' || c == '/' || c == '\\') ? '_' : c;
  }
  return out;
}

Result<fs::path> LockPath(std::string_view apiURL) {
  auto dir = TRY(ConfigDir());
  return dir / ("refresh-" + safeName(Account(apiURL)) + ".lock");
}

}  // namespace budgora::store
