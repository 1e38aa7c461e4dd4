// Which proxy from the environment a request goes through, so that a failed
// request can name it: the person set it long ago and may not think of it.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"
#include "httpclient/httpclient.h"

namespace budgora::httpclient {

namespace {

// The first of the names that is set and not empty, with that name.
std::pair<std::string, std::string> firstSet(std::initializer_list<const char*> names) {
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v && *v) return {n, v};
  }
  return {};
}

// NO_PROXY: "*", or a comma-separated list of host names, each matching
// itself and every name below it (a leading "." is the same).
bool excluded(std::string_view host) {
  const auto [name, list] = firstSet({"no_proxy", "NO_PROXY"});
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view entry = trimASCII(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry == "*") return true;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (equalASCIIFold(host, entry)) return true;
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        equalASCIIFold(host.substr(host.size() - entry.size()), entry))
      return true;
  }
  return false;
}

// "scheme://host:port" of a proxy setting, without user information or path.
std::string shownProxy(std::string_view p) {
  std::string scheme = "http";
  if (size_t s = p.find("://"); s != std::string_view::npos) {
    scheme = std::string(p.substr(0, s));
    p.remove_prefix(s + 3);
  }
  p = p.substr(0, p.find_first_of("/?#"));
  if (size_t at = p.rfind('@'); at != std::string_view::npos) p.remove_prefix(at + 1);
  return scheme + "://" + std::string(p);
}

}  // namespace

std::string ProxyFor(std::string_view url) {
  auto u = ParseURL(url);
  if (!u) return {};
  std::string host = u->host;
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (excluded(host)) return {};
  // As libcurl reads them: http_proxy only in lower case, the others in either.
  auto [name, value] = asciiLower(u->scheme) == "https"
                           ? firstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                           : firstSet({"http_proxy", "all_proxy", "ALL_PROXY"});
  if (value.empty()) return {};
  return shownProxy(value) + " from " + name;
}

}  // namespace budgora::httpclient
