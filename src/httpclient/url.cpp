// URL parsing and escaping through libcurl, so that no URL grammar is written
// by hand here.
#include <memory>

#include "httpclient/curl_api.h"
#include "httpclient/httpclient.h"

namespace budgora::httpclient {

namespace {

using detail::CurlApi;

// Takes ownership of a string libcurl allocated: copies it, then releases it with libcurl's own
// free. A null pointer gives "".
std::string owned(const CurlApi& c, char* p) {
  std::unique_ptr<char, decltype(c.free)> hold(p, c.free);
  return hold ? std::string(hold.get()) : std::string();
}

// Without libcurl nothing can be sent either; the request that carries the
// escaped text fails with the reason, so an empty result goes no further.
std::string escape(std::string_view s) {
  // A length of 0 makes curl_easy_escape call strlen, and a view need not end in a NUL.
  if (s.empty()) return {};
  auto c = detail::curl();
  if (!c) return {};
  return owned(**c, (*c)->easyEscape(nullptr, s.data(), static_cast<int>(s.size())));
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string part(const CurlApi& c, CURLU* u, CURLUPart which) {
  char* p = nullptr;
  if (c.urlGet(u, which, &p, 0) != CURLUE_OK || !p) return {};
  return owned(c, p);
}

}  // namespace

std::string PathEscape(std::string_view s) { return escape(s); }

std::string QueryEscape(std::string_view s) {
  std::string e = escape(s);
  // libcurl writes a space as %20; the form encoding writes it as "+".
  std::string out;
  out.reserve(e.size());
  for (size_t i = 0; i < e.size(); ++i) {
    // A "+" in the input is already "%2B" here, so the two cannot be confused: "a b+c" becomes
    // "a%20b%2Bc", then "a+b%2Bc".
    if (e.compare(i, 3, "%20") == 0) {
      out += '+';
      i += 2;
    } else {
      out += e[i];
    }
  }
  return out;
}

Result<std::string> QueryUnescape(std::string_view s) {
  std::string plus(s);
  for (size_t i = 0; i < plus.size(); ++i) {
    if (plus[i] == '+') {
      plus[i] = ' ';
    } else if (plus[i] == '%') {
      // libcurl copies a malformed escape through unchanged, so it is refused here: "%4" ends too
      // early, "%zz" has no hex digits.
      if (i + 2 >= plus.size() || !isHex(plus[i + 1]) || !isHex(plus[i + 2]))
        return fail("invalid URL escape \"" + std::string(s.substr(i, 3)) + "\"");
    }
  }
  if (plus.empty()) return std::string();
  auto c = TRY(detail::curl());
  int len = 0;
  char* raw = c->easyUnescape(nullptr, plus.data(), static_cast<int>(plus.size()), &len);
  if (!raw) return fail("out of memory");
  std::unique_ptr<char, decltype(c->free)> out(raw, c->free);
  // Built from the reported length, so a decoded %00 does not cut the text short.
  return std::string(out.get(), static_cast<size_t>(len));
}

std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& form) {
  std::string out;
  for (const auto& [k, v] : form) {
    // Even an empty pair adds "=", so `out` is empty only before the first pair.
    if (!out.empty()) out += '&';
    out += QueryEscape(k);
    out += '=';
    out += QueryEscape(v);
  }
  return out;
}

Result<URLParts> ParseURL(std::string_view url) {
  auto loaded = TRY(detail::curl());
  const CurlApi& c = *loaded;
  std::unique_ptr<CURLU, decltype(c.urlCleanup)> u(c.url(), c.urlCleanup);
  if (!u) return fail("out of memory");
  std::string text(url);
  // The flag admits schemes libcurl cannot transfer; a URL without a scheme still fails.
  CURLUcode rc = c.urlSet(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return fail("cannot parse URL \"" + text + "\": " + c.urlStrerror(rc));
  URLParts p;
  p.scheme = part(c, u.get(), CURLUPART_SCHEME);
  p.host = part(c, u.get(), CURLUPART_HOST);
  for (char& ch : p.host)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  p.port = part(c, u.get(), CURLUPART_PORT);
  p.path = part(c, u.get(), CURLUPART_PATH);
  p.query = part(c, u.get(), CURLUPART_QUERY);
  return p;
}

}  // namespace budgora::httpclient
