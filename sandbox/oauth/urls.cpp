/*
 * Parses redirect URIs with libcurl, decides whether one may be registered and whether a requested
 * one matches it, and appends answer parameters to a URL. Both decisions rest on parseURL, which
 * copies the parts into plain strings with scheme and host in lower case, so they compare values
 * and hold no curl handle. withQuery opens its own handle and reads the finished URL back from it.
 * Handles and libcurl's strings are owned by unique_ptr, so early returns release them.
 */
#include "sandbox/oauth/urls.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace budgora::sandbox {
namespace {

struct URLDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using URLHandle = std::unique_ptr<CURLU, URLDeleter>;

struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};

// The part, or "" when the URL has none.
std::string part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(u, which, &raw, flags) != CURLUE_OK || !raw) return "";
  // libcurl allocated this string, so it must go back through curl_free; the owner also covers a
  // throw while it is copied.
  std::unique_ptr<char, CurlFree> owned(raw);
  return std::string(raw);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

Result<URLParts> parseURL(std::string_view url) {
  URLHandle u(curl_url());
  if (!u) return fail("out of memory");
  std::string text(url);
  // c_str() would end at the NUL, and libcurl would then judge a shorter URL than the one the
  // caller holds.
  if (text.find('\0') != std::string::npos) return fail("the URL holds a NUL byte");
  if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
    return fail(std::string("not an absolute URL: ") + curl_url_strerror(rc));
  URLParts p;
  p.scheme = lower(part(u.get(), CURLUPART_SCHEME));
  p.host = lower(part(u.get(), CURLUPART_HOST));
  p.port = part(u.get(), CURLUPART_PORT);
  p.path = part(u.get(), CURLUPART_PATH);
  p.query = part(u.get(), CURLUPART_QUERY);
  p.hasFragment = !part(u.get(), CURLUPART_FRAGMENT).empty() || text.find('#') != text.npos;
  p.hasUserInfo = !part(u.get(), CURLUPART_USER).empty();
  return p;
}

// The comparison is literal, so "localhost" does not count. The IPv6 address keeps its brackets,
// as libcurl returns it.
bool isLoopbackHost(std::string_view host) { return host == "127.0.0.1" || host == "[::1]"; }

std::string redirectURIProblem(std::string_view uri) {
  auto p = parseURL(uri);
  if (!p) return "redirect URI " + std::string(uri) + " is not an absolute URL";
  if (p->hasFragment) return "a redirect URI must not have a fragment";
  if (p->hasUserInfo) return "a redirect URI must not carry user information";
  if (p->scheme == "https") return "";
  if (p->scheme == "http" && isLoopbackHost(p->host)) return "";
  return "a redirect URI must use https, or http on a loopback address";
}

bool redirectMatches(std::string_view registered, std::string_view requested) {
  if (registered == requested) return true;
  auto reg = parseURL(registered);
  auto req = parseURL(requested);
  if (!reg || !req) return false;
  if (reg->scheme != "http" || !isLoopbackHost(reg->host) || !reg->port.empty()) return false;
  if (req->hasFragment || req->hasUserInfo) return false;
  return req->scheme == reg->scheme && req->host == reg->host && req->path == reg->path &&
         req->query == reg->query;
}

Result<std::string> withQuery(std::string_view url,
                              const std::vector<std::pair<std::string, std::string>>& params) {
  URLHandle u(curl_url());
  if (!u) return fail("out of memory");
  std::string text(url);
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return fail("not an absolute URL: " + text);
  for (const auto& [k, v] : params) {
    std::string pair = k + "=" + v;
    // With both flags libcurl leaves the first "=" alone and escapes later ones: "state" with
    // "a=b" becomes "state=a%3Db". The name must therefore hold no "=" itself.
    if (curl_url_set(u.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE) !=
        CURLUE_OK)
      return fail("cannot add the parameter " + k);
  }
  std::string out = part(u.get(), CURLUPART_URL);
  if (out.empty()) return fail("cannot build the redirect URL");
  return out;
}

}  // namespace budgora::sandbox
