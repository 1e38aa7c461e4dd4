// URL parsing and escaping through libcurl, so that no URL grammar is written
// by hand here.
#include <curl/curl.h>

#include <memory>

#include "httpclient/curl_init.h"
#include "httpclient/httpclient.h"

namespace budgora::httpclient {

namespace {

struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
using CurlString = std::unique_ptr<char, CurlFree>;

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string escape(std::string_view s) {
  // A length of 0 tells curl_easy_escape to call strlen, which would read past an empty view that
  // has no terminator.
  if (s.empty()) return {};
  CurlString out(curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size())));
  return out ? std::string(out.get()) : std::string();
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string part(CURLU* u, CURLUPart which) {
  char* p = nullptr;
  // A component the URL lacks is reported as an error code, so it ends up as an empty string here.
  // With no flags set, a missing port is not filled in with the scheme's default.
  if (curl_url_get(u, which, &p, 0) != CURLUE_OK || !p) return {};
  CurlString owned(p);
  return std::string(owned.get());
}

}  // namespace

std::string PathEscape(std::string_view s) {
  detail::globalInit();
  return escape(s);
}

std::string QueryEscape(std::string_view s) {
  detail::globalInit();
  std::string e = escape(s);
  // libcurl writes a space as %20; the form encoding writes it as "+".
  std::string out;
  out.reserve(e.size());
  for (size_t i = 0; i < e.size(); ++i) {
    // Each "%20" here stems from a space, since a literal percent sign has already become "%25":
    // "a b%20" is escaped to "a%20b%2520" and leaves as "a+b%2520".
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
  detail::globalInit();
  std::string plus(s);
  // Plus signs are replaced before decoding, so an escaped one survives: "a+b%2Bc" gives "a b+c".
  // Escapes are checked here because libcurl copies a malformed one through unchanged. Replacement
  // is one byte for one, so index i also fits s in the error message.
  for (size_t i = 0; i < plus.size(); ++i) {
    if (plus[i] == '+') {
      plus[i] = ' ';
    } else if (plus[i] == '%') {
      if (i + 2 >= plus.size() || !isHex(plus[i + 1]) || !isHex(plus[i + 2]))
        return fail("invalid URL escape \"" + std::string(s.substr(i, 3)) + "\"");
    }
  }
  if (plus.empty()) return std::string();
  int len = 0;
  CurlString out(curl_easy_unescape(nullptr, plus.data(), static_cast<int>(plus.size()), &len));
  if (!out) return fail("out of memory");
  // The explicit length keeps any zero bytes decoded from "%00".
  return std::string(out.get(), static_cast<size_t>(len));
}

std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& form) {
  std::string out;
  for (const auto& [k, v] : form) {
    // Every pair writes at least "=", so out is empty only before the first pair, even when keys
    // are empty.
    if (!out.empty()) out += '&';
    out += QueryEscape(k);
    out += '=';
    out += QueryEscape(v);
  }
  return out;
}

Result<URLParts> ParseURL(std::string_view url) {
  detail::globalInit();
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (!u) return fail("out of memory");
  std::string text(url);
  // The flag admits schemes libcurl cannot transfer; without it they would fail to parse.
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return fail("cannot parse URL \"" + text + "\": " + curl_url_strerror(rc));
  URLParts p;
  p.scheme = part(u.get(), CURLUPART_SCHEME);
  p.host = part(u.get(), CURLUPART_HOST);
  for (char& c : p.host)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  p.port = part(u.get(), CURLUPART_PORT);
  p.path = part(u.get(), CURLUPART_PATH);
  p.query = part(u.get(), CURLUPART_QUERY);
  return p;
}

}  // namespace budgora::httpclient
