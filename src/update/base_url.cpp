// Where releases come from: the built-in https address, or the one the
// environment names (plain http only on a loopback host, for local servers).
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/quote.h"
#include "core/text.h"
#include "update/policy.h"
#include "update/release.h"

#ifndef BUDGORA_DOWNLOADS_URL_BUILTIN
#error "the build names the built-in download URL (BUDGORA_DOWNLOADS_URL)"
#endif

namespace budgora::update {

std::string_view defaultBaseURL() { return BUDGORA_DOWNLOADS_URL_BUILTIN; }

// Accepts the name localhost in any case, any IPv4 address whose first byte is 127, the IPv6
// loopback, and an IPv4 loopback mapped into IPv6. Names are not resolved, so any other host name
// is false.
bool isLoopback(std::string_view host) {
  if (equalASCIIFold(host, "localhost")) return true;
  std::string h(host);
  // inet_pton takes no brackets, so those around an IPv6 host are removed first.
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  unsigned char v4[4];
  if (inet_pton(AF_INET, h.c_str(), v4) == 1) return v4[0] == 127;
  unsigned char v6[16];
  if (inet_pton(AF_INET6, h.c_str(), v6) != 1) return false;
  static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(v6, one, 16) == 0) return true;
  return std::memcmp(v6, mapped, 12) == 0 && v6[12] == 127;
}

Result<Base> baseURL() {
  const char* set = std::getenv(std::string(kDownloadsEnv).c_str());
  // raw stays untouched so that messages quote the setting as given. Only an unset or empty
  // variable selects the built-in address; one holding just spaces is refused as invalid.
  std::string raw = set ? set : "";
  if (raw.empty()) return Base{std::string(defaultBaseURL()), false};
  std::string text(trimSpace(raw));
  while (!text.empty() && text.back() == '/') text.pop_back();
  auto invalid = [&] {
    return fail(Err::of(ErrBadSetting, fmt::format("invalid {} {}", kDownloadsEnv, quote(raw))));
  };
  auto u = httpclient::ParseURL(text);
  // The parser keeps no fragment; an unescaped "#" is where one would start.
  if (!u || u->host.empty() || !u->query.empty() || text.find('#') != std::string::npos)
    return invalid();
  std::string scheme = asciiLower(u->scheme);
  bool loopback = false;
  // The loopback flag is set only for plain http; https to localhost leaves it false.
  if (scheme == "http" && isLoopback(u->host)) {
    loopback = true;
  } else if (scheme != "https") {
    return fail(Err::of(ErrBadSetting,
                        fmt::format("{} {} must use https (http is only allowed for localhost)",
                                    kDownloadsEnv, quote(raw))));
  }
  // No slash may remain at the end, since callers append paths that begin with one, such as
  // "/cli/latest.txt".
  std::string path = u->path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string url = scheme + "://" + u->host + (u->port.empty() ? "" : ":" + u->port) + path;
  return Base{url, loopback};
}

}  // namespace budgora::update
