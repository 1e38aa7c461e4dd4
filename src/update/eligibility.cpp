#include "update/eligibility.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "update/version.h"

namespace fs = std::filesystem;

namespace budgora::update {
namespace {

std::string env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

// HOME wins over the user database. The strings in pw point into buf, so the path is built before
// buf goes away. The result is empty when neither source has an answer.
fs::path homeDir() {
  if (std::string h = env("HOME"); !h.empty()) return h;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
    return pw.pw_dir;
  return {};
}

// Only an absolute setting is a place a tool installs to; a relative one
// would depend on whatever directory the tool happened to run in.
std::optional<fs::path> absolute(const std::string& p) {
  if (p.empty() || p[0] != '/') return std::nullopt;
  return fs::path(p);
}

struct ToolDir {
  const char* command;
  fs::path dir;
};

// Where `go install` and `cargo install` put programs, each from the tool's own
// settings, then its usual folder in the home directory.
std::vector<ToolDir> toolDirs() {
  // Each tool adds at most one folder, from its first usable setting. With GOBIN unset and
  // GOPATH=/a:/b, the Go entry is /a/bin.
  std::vector<ToolDir> out;
  fs::path home = homeDir();
  if (auto d = absolute(env("GOBIN"))) {
    out.push_back({"go install", *d});
  } else {
    std::string gopath = env("GOPATH");
    std::string first = gopath.substr(0, gopath.find(':'));  // go installs to the first entry
    if (auto d = absolute(first))
      out.push_back({"go install", *d / "bin"});
    else if (!home.empty())
      out.push_back({"go install", home / "go" / "bin"});
  }
  if (auto d = absolute(env("CARGO_INSTALL_ROOT")))
    out.push_back({"cargo install", *d / "bin"});
  else if (auto h = absolute(env("CARGO_HOME")))
    out.push_back({"cargo install", *h / "bin"});
  else if (!home.empty())
    out.push_back({"cargo install", home / ".cargo" / "bin"});
  return out;
}

// Normalising keeps a final slash, so it is removed here to make "/a/b/" equal "/a/b". The root
// "/" stays.
std::string withoutTrailingSlash(fs::path p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The slashes around each part make it match whole folder names: /opt/homebrew/bin/x matches,
// /opt/homebrew-old/x does not.
bool hasPackageManagerPath(const fs::path& exe) {
  std::string s = exe.string();
  std::replace(s.begin(), s.end(), '\\', '/');
  for (const char* part : {"/Cellar/", "/homebrew/", "/linuxbrew/", "/nix/store/"})
    if (s.find(part) != std::string::npos) return true;
  return false;
}

const char* toolOwning(const fs::path& exe) {
  std::string dir = withoutTrailingSlash(exe.parent_path());
  for (const ToolDir& t : toolDirs()) {
    std::error_code ec;
    // Executable returns a path with symlinks resolved, so the tool's folder must be resolved as
    // well before comparing. The weak form accepts a folder that does not exist.
    fs::path resolved = fs::weakly_canonical(t.dir, ec);
    if (ec) resolved = t.dir;
    if (withoutTrailingSlash(resolved) == dir) return t.command;
  }
  return nullptr;
}

// The Debian package ships this file beside the program: dpkg owns that
// program, and replacing it would leave the package database describing a
// file that is no longer there.
bool packageOwned(const fs::path& exe) {
  std::error_code ec;
  return fs::is_regular_file(exe.parent_path().parent_path() / PackagedMarker, ec);
}

}  // namespace

Result<fs::path> Executable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ec.message());
  // A program replaced while it runs still points at its old, unlinked file;
  // the file now at that path is the installation.
  constexpr std::string_view deleted = " (deleted)";
  std::string s = p.string();
  // The suffix is cut only when no file has that exact name, so a program whose name really ends
  // this way keeps it.
  if (s.ends_with(deleted) && !fs::exists(p, ec)) p = s.substr(0, s.size() - deleted.size());
  fs::path real = fs::canonical(p, ec);
  if (ec) return fail(fmt::format("{}: {}", p.string(), ec.message()));
  return real;
}

// An empty result means the version gives no reason to stay off. Any non-empty value of the
// variable counts, even 0, and its name becomes the reason.
std::string versionOff(std::string_view version) {
  if (!env(NoAutoUpdateEnv).empty()) return std::string(NoAutoUpdateEnv);
  Version v = Parse(version);
  if (!v.ok || !v.build.empty()) return "dev build";
  if (!v.pre.empty()) return "pre-release";
  return "";
}

bool managed(const fs::path& exe) {
  return hasPackageManagerPath(exe) || packageOwned(exe) || toolOwning(exe);
}

std::string managingTool(const fs::path& exe) {
  if (const char* t = toolOwning(exe)) return t;
  if (packageOwned(exe)) return "apt install budgora";
  return "go install";
}

// Tries a real file instead of reading permission bits, so a read-only mount is noticed too.
// mkostemp writes the final name into tmpl, which unlink then uses.
bool writable(const fs::path& dir) {
  std::string tmpl = (dir / ".budgora-write-test-XXXXXX").string();
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Both results are stored before they are combined, so a failed close does not skip the removal.
  bool closed = close(fd) == 0;
  bool removed = unlink(tmpl.c_str()) == 0;
  return closed && removed;
}

std::string statusFor(std::string_view version, const Result<fs::path>& exe) {
  if (std::string why = versionOff(version); !why.empty()) return "off: " + why;
  // A binary that cannot be located gets the same status as a folder that cannot be written.
  if (!exe) return "off: not writable";
  if (managed(*exe)) return "off: managed install";
  if (writable(exe->parent_path())) return "on";
  return "off: not writable";
}

std::string Status(std::string_view version) { return statusFor(version, Executable()); }

std::string blockedFor(std::string_view version, const Result<fs::path>& exe) {
  Version v = Parse(version);
  if (!v.ok || !v.build.empty())
    return fmt::format("this is a development build; install a release from {}", InstallURL);
  if (!exe) return fmt::format("cannot find the budgora binary: {}", exe.error().message());
  if (managed(*exe))
    return fmt::format("{} is managed by a package manager or `{}`; update it with that tool",
                       exe->string(), managingTool(*exe));
  fs::path dir = exe->parent_path();
  if (!writable(dir))
    return fmt::format("budgora cannot write to {}; rerun the installer from {}", dir.string(),
                       InstallURL);
  return "";
}

std::string Blocked(std::string_view version) { return blockedFor(version, Executable()); }

}  // namespace budgora::update
