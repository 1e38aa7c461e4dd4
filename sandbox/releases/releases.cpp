// The release download server: "/cli/latest.txt" and "/cli/v<version>/<file>"
// from the release tree on disk, and the changed answers tests ask for (other
// bytes, another file, a transfer cut short).
#include <filesystem>
#include <fstream>

#include "sandbox/control/control.h"
#include "sandbox/http/router.h"
#include "sandbox/http/server.h"

namespace fs = std::filesystem;

namespace budgora::sandbox {
namespace {

// 512 shifted left by 20 is 536,870,912 bytes. Files are read whole into memory, and a larger one
// is answered as if it did not exist.
constexpr size_t kMaxReleaseFile = 512u << 20;

// Accepts a single path component. Refusing a leading dot rules out "." and ".." along with hidden
// files, and refusing both slashes keeps the joined path at the expected depth: "v1.2.0" passes,
// "../x" does not.
bool plainName(const std::string& s) {
  return !s.empty() && s[0] != '.' && s.find('/') == std::string::npos &&
         s.find('\\') == std::string::npos && s.find('\0') == std::string::npos;
}

std::optional<std::string> readFile(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  auto size = fs::file_size(p, ec);
  if (ec || size > kMaxReleaseFile) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  std::string bytes(size, '\0');
  // The read must deliver exactly the size measured above, so a file that shrank in between gives
  // nullopt. An empty file succeeds and gives an empty string, which is served as 200.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

// Picks the bytes in a fixed order: the override's body, then the override's file, then the
// release tree. An override with only cutAfter falls through to the tree and cuts the real file.
// An override body of "" still counts as set and is served empty.
Reply serveFile(Call& c, const fs::path& rel) {
  const ReleaseOverride* o = nullptr;
  for (const auto& r : c.st.releaseOverrides)
    if (r.path == c.req.path) o = &r;
  std::optional<std::string> bytes;
  if (o && o->body)
    bytes = *o->body;
  else if (o && !o->file.empty())
    bytes = readFile(o->file);
  else if (!c.st.releasesDir.empty())
    bytes = readFile(fs::path(c.st.releasesDir) / rel);
  if (!bytes) return apiError(404, "NOT_FOUND", "no release file " + c.req.path);
  TextReply t{200, std::move(*bytes), "application/octet-stream", {}};
  // The default of -1 leaves the transfer whole; 0 is a real cut, before the first body byte.
  if (o && o->cutAfter >= 0) t.cutAfter = static_cast<size_t>(o->cutAfter);
  return t;
}

Reply latest(Call& c) { return serveFile(c, "latest.txt"); }

Reply releaseFile(Call& c) {
  const std::string& dir = c.captures.at(0);
  const std::string& file = c.captures.at(1);
  // Both names come from the request path and are checked before they are joined to the release
  // directory. The "v" rule limits requests to version directories.
  if (!dir.starts_with("v") || !plainName(dir) || !plainName(file))
    return apiError(404, "NOT_FOUND", "no release file " + c.req.path);
  return serveFile(c, fs::path(dir) / file);
}

Result<ReleaseOverride> overrideFromJSON(const jsonx::Value& doc) {
  // The caller must pass an object, because the pointer is dereferenced unchecked; addOverride
  // takes its document from jsonObjectBody.
  const jsonx::Object& o = *doc.asObject();
  ReleaseOverride r;
  const jsonx::Value* path = o.find("path");
  if (!path || !path->isString() || !path->asString()->starts_with("/cli/"))
    return fail("path must be a release path under /cli/");
  r.path = *path->asString();
  if (const jsonx::Value* b = o.find("body"); b && b->isString()) r.body = *b->asString();
  if (const jsonx::Value* f = o.find("file"); f && f->isString()) r.file = *f->asString();
  if (const jsonx::Value* n = o.find("cutAfter"); n && n->isNumber()) {
    try {
      // stoll throws when the number does not fit; the catch turns that into an error, which
      // addOverride answers as 400.
      r.cutAfter = std::stoll(n->asNumber()->text);
    } catch (const std::exception&) {
      return fail("cutAfter must be a whole number");
    }
  }
  return r;
}

Reply addOverride(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return apiError(400, "VALIDATION", doc.error().message());
  auto r = overrideFromJSON(*doc);
  if (!r) return apiError(400, "VALIDATION", r.error().message());
  setReleaseOverride(c.st, std::move(*r));
  jsonx::Object d;
  d.set("ok", true);
  return json(200, std::move(d));
}

Reply clearOverrides(Call& c) {
  c.st.releaseOverrides.clear();
  jsonx::Object d;
  d.set("ok", true);
  return json(200, std::move(d));
}

}  // namespace

// Erasing first keeps at most one override per path, so a new one replaces the old one completely
// instead of merging with it. The control route and Sandbox::overrideRelease both go through here.
void setReleaseOverride(State& st, ReleaseOverride o) {
  std::erase_if(st.releaseOverrides, [&](const ReleaseOverride& r) { return r.path == o.path; });
  st.releaseOverrides.push_back(std::move(o));
}

void Sandbox::overrideRelease(ReleaseOverride o) {
  server_->locked([&](State& st) { setReleaseOverride(st, std::move(o)); });
}

void Sandbox::clearReleaseOverrides() {
  server_->locked([&](State& st) { st.releaseOverrides.clear(); });
}

void addReleaseRoutes(Router& r) {
  r.add("GET", "/cli/latest.txt", latest);
  r.add("GET", "/cli/{dir}/{file}", releaseFile);
}

void addReleaseControlRoutes(Router& r) {
  r.add("POST", "/__sandbox/releases/override", addOverride);
  r.add("DELETE", "/__sandbox/releases/override", clearOverrides);
}

}  // namespace budgora::sandbox
