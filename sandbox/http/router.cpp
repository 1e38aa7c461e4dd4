/*
 * Matches requests to handlers and reads what handlers need from a request. Patterns are split
 * into segments once, when added; find splits the path the same way and takes the first route, in
 * order of adding, that fits both path and method. The handler it returns points into the table,
 * which a later add may move, so routes are all added before requests are served.
 */
#include "sandbox/http/router.h"

#include <algorithm>
#include <cctype>

namespace budgora::sandbox {

namespace {

// "/a/b/" -> {"a", "b", ""}: empty segments count, so "/x/" never matches "/x".
std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> out;
  if (path.starts_with('/')) path.remove_prefix(1);
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    // On the last segment `slash` is npos and the oversized count is clipped to the end of the
    // path.
    out.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

// "{}" has no name and is compared as a literal.
bool isParam(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

void Router::add(std::string method, const std::string& pattern, Handler h) {
  routes_.push_back(Route{std::move(method), segmentsOf(pattern), std::move(h)});
}

Router::Found Router::find(std::string_view method, const std::string& path) const {
  Found out;
  const std::vector<std::string> parts = segmentsOf(path);
  for (const Route& r : routes_) {
    if (r.segments.size() != parts.size()) continue;
    // Fresh for each route, so a route that fails halfway leaves no captures behind.
    std::vector<std::string> captures;
    bool match = true;
    for (size_t i = 0; i < parts.size() && match; ++i) {
      if (!isParam(r.segments[i])) {
        match = r.segments[i] == parts[i];
      } else {
        match = !parts[i].empty();
        captures.push_back(parts[i]);
      }
    }
    if (!match) continue;
    if (r.method != method && !(method == "HEAD" && r.method == "GET")) {
      // Not final: a later route may fit the method and clear the flag. If a path has only GET,
      // DELETE leaves it set, and the server answers 405 instead of 404.
      out.otherMethod = true;
      continue;
    }
    out.handler = &r.handler;
    out.otherMethod = false;
    out.captures = std::move(captures);
    return out;
  }
  return out;
}

// Both quotes are escaped, so the result also fits inside a quoted attribute. Working from the
// input one character at a time keeps the added '&' from being escaped again.
std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

httplib::Params parseQuery(const std::string& encoded) {
  httplib::Params p;
  if (!encoded.empty()) httplib::detail::parse_query_text(encoded, p);
  return p;
}

std::string first(const httplib::Params& p, const std::string& key) {
  auto it = p.lower_bound(key);
  return it == p.end() || it->first != key ? "" : it->second;
}

// `type` must be given in lower case, without parameters: "Application/JSON ; charset=utf-8" is
// compared as "application/json".
bool hasContentType(const httplib::Request& req, std::string_view type) {
  std::string v = req.get_header_value("Content-Type");
  std::transform(v.begin(), v.end(), v.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view head(v);
  head = head.substr(0, head.find(';'));
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return head == type;
}

Result<jsonx::Value> jsonObjectBody(const httplib::Request& req) {
  auto v = jsonx::Decode(req.body);
  if (!v) return fail("the body is not JSON: " + v.error().message());
  if (!v->isObject()) return fail("the body must be a JSON object");
  return std::move(*v);
}

Result<jsonx::Value> optionalObjectBody(const httplib::Request& req) {
  // A body of nothing but whitespace counts as empty too.
  if (req.body.find_first_not_of(" \t\r\n") == std::string::npos)
    return jsonx::Value(jsonx::Object());
  return jsonObjectBody(req);
}

}  // namespace budgora::sandbox
