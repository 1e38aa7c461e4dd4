/*
 * Keeps lists of names in one JSON file per API URL and reads them back. Saving is a read, change
 * and rewrite of the whole document: the route picks the list, that list is replaced, and the
 * result is renamed over the old file, so a reader sees either the old document or the new one.
 * Both directions load through the same check, which turns an unusable file into an empty
 * document, so callers need no separate error path for it.
 */
#include "store/namecache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>

#include "output/output.h"
#include "store/store.h"
#include "ui/ui.h"

namespace budgora::store {

namespace fs = std::filesystem;

namespace {

// The URL as the cache keys it: without trailing slashes, so that the flag,
// the variable and the run's normalised URL name the same file.
std::string keyURL(std::string_view apiURL) {
  while (apiURL.size() > 1 && apiURL.back() == '/') apiURL.remove_suffix(1);
  // "x/v1//" leaves here as "x/v1"; a text of slashes alone keeps one.
  return std::string(apiURL);
}

// FNV-1a: a short, stable file name. A collision only makes the file
// foreign to one of the two URLs, which is then rewritten.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  // Read as unsigned, so that a byte above 0x7f is not sign-extended, which would change the hash
  // and with it the file name.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The route is matched against the request, the noun is the key in the file, and the field is the
// member read from each item: people go by label, reports by id.
struct listField {
  std::string_view noun, route, field;
};
constexpr listField kLists[] = {
    {"categories", "categories", "name"}, {"accounts", "accounts", "name"},
    {"people", "people", "label"},        {"subscriptions", "subscriptions", "name"},
    {"assets", "assets", "name"},         {"reports", "reports", "id"},
};

// The whole file as a document, or an empty one when it is unusable.
jsonx::Object readDoc(const fs::path& path, std::string_view apiURL) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > kMaxCacheBytes) {
      // Dropped whole rather than cut, so nothing from an oversized file is used.
      data.clear();
      break;
    }
  }
  ::close(fd);
  auto v = jsonx::Decode(data);
  if (!v || !v->isObject()) return {};
  const jsonx::Object& o = *v->asObject();
  const jsonx::Value* version = o.find("version");
  const jsonx::Value* url = o.find("api_url");
  const jsonx::Value* lists = o.find("lists");
  // The stored URL is compared in its keyURL form, the form rememberIn writes; a bare comparison
  // with apiURL would reject the file whenever the caller passes a trailing slash.
  bool ours = version && jsonx::Num(*version) == kNameCacheVersion && url && url->asString() &&
              *url->asString() == keyURL(apiURL) && lists && lists->isObject();
  if (!ours) return {};
  return o;
}

Result<> writeWhole(const fs::path& path, const std::string& data) {
  std::string tmpl = path.string() + ".XXXXXX";
  // Fills in the X's of tmpl in place, so the messages and unlinks below name the real file. It
  // lies beside the target, which keeps the rename within one directory.
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail(fmt::format("cannot create {}: {}", tmpl, std::strerror(errno)));
  auto failed = [&](const char* what) -> Result<> {
    // Saved first, since close and unlink may overwrite errno.
    int e = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return fail(fmt::format("cannot {} {}: {}", what, tmpl, std::strerror(e)));
  };
  if (::fchmod(fd, 0600) != 0) return failed("chmod");
  // A write may be short: if 4096 of 10000 bytes go out, the next round starts at offset 4096.
  for (size_t done = 0; done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("write");
    done += static_cast<size_t>(n);
  }
  // Not routed through failed(), which would close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(tmpl.c_str());
    return fail(fmt::format("cannot close {}", tmpl));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    return fail(fmt::format("cannot rename {}: {}", tmpl, std::strerror(e)));
  }
  return {};
}

}  // namespace

fs::path nameCachePath(const fs::path& dir, std::string_view apiURL) {
  return dir / fmt::format("names-{:016x}.json", fnv1a(keyURL(apiURL)));
}

std::string completionName(std::string_view raw) {
  // Cleaning comes before trimming, because removing a control character can leave a space at the
  // end.
  std::string s = ui::CleanLine(raw);
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  s = s.substr(a, b - a + 1);
  if (s.size() > kMaxNameBytes) {
    // s[cut] is the first byte dropped. If it is a UTF-8 continuation byte, the cut would split a
    // character, so it moves back: with a two-byte character at 199 and 200, cut goes from 200 to
    // 199 and the character is left out whole.
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

Result<> rememberIn(const fs::path& dir, std::string_view apiURL, std::string_view noun,
                    const std::vector<std::string>& names,
                    std::chrono::system_clock::time_point now) {
  const fs::path path = nameCachePath(dir, apiURL);
  jsonx::Object doc = readDoc(path, apiURL);
  jsonx::Object lists;
  if (const jsonx::Value* l = doc.find("lists"); l && l->asObject()) lists = *l->asObject();

  jsonx::Array kept;
  for (const std::string& n : names) {
    // Counts names kept, not names seen, so blanks and duplicates do not use up the limit.
    if (kept.size() >= kMaxNames) break;
    std::string clean = completionName(n);
    if (clean.empty()) continue;
    bool seen = false;
    // Compared after cleaning, so "Food" and "Food " become one entry; the first one keeps its
    // place.
    for (const jsonx::Value& k : kept) seen = seen || *k.asString() == clean;
    if (!seen) kept.emplace_back(std::move(clean));
  }
  jsonx::Object list;
  list.set("names", std::move(kept));
  list.set("saved_at",
           std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  lists.set(std::string(noun), std::move(list));

  // Built afresh with the URL and version that readDoc asks for; other top-level members of the
  // old file are not carried over.
  jsonx::Object out;
  out.set("api_url", keyURL(apiURL));
  out.set("lists", std::move(lists));
  out.set("version", kNameCacheVersion);
  return writeWhole(path, output::toCompactJSON(out));
}

cachedNames cachedIn(const fs::path& dir, std::string_view apiURL, std::string_view noun) {
  cachedNames out;
  jsonx::Object doc = readDoc(nameCachePath(dir, apiURL), apiURL);
  const jsonx::Value* lists = doc.find("lists");
  if (!lists || !lists->asObject()) return out;
  const jsonx::Value* list = lists->asObject()->find(noun);
  if (!list || !list->asObject()) return out;
  // Cleaned again on reading, so an entry that reached the file some other way still comes out as
  // one bounded line.
  if (const jsonx::Value* names = list->asObject()->find("names"); names && names->asArray())
    for (const jsonx::Value& n : *names->asArray())
      if (const std::string* s = n.asString())
        if (std::string clean = completionName(*s); !clean.empty())
          out.names.push_back(std::move(clean));
  if (const jsonx::Value* at = list->asObject()->find("saved_at"))
    out.saved = std::chrono::system_clock::time_point(
        std::chrono::seconds(static_cast<int64_t>(jsonx::Num(*at))));
  return out;
}

void remember(std::string_view apiURL, std::string_view route, const jsonx::Array& items) {
  // Without a '?' find returns npos and substr keeps the whole route. The match below is exact, so
  // "accounts/5" updates nothing.
  std::string_view base = route.substr(0, route.find('?'));
  for (const listField& l : kLists) {
    if (base != l.route) continue;
    std::vector<std::string> names;
    for (const jsonx::Value& it : items)
      if (const std::string* s = jsonx::Get(it, std::string(l.field)).asString())
        names.push_back(*s);
    // Only where the program already keeps its state: a cache is no reason to
    // create the configuration directory.
    auto dir = ConfigDirPath();
    std::error_code ec;
    if (dir && fs::is_directory(*dir, ec))
      (void)rememberIn(*dir, apiURL, l.noun, names, std::chrono::system_clock::now());
    return;
  }
}

void ForgetNames(std::string_view apiURL) {
  auto dir = ConfigDirPath();
  if (!dir) return;
  std::error_code ec;
  // The error_code overload does not throw, and a file that is already gone is no error.
  fs::remove(nameCachePath(*dir, apiURL), ec);
}

std::vector<std::string> CachedNames(std::string_view apiURL, std::string_view noun) {
  auto dir = ConfigDirPath();
  if (!dir) return {};
  return cachedIn(*dir, apiURL, noun).names;
}

}  // namespace budgora::store
