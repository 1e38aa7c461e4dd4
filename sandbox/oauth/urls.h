// Redirect URIs: their registration rules, the loopback matching of RFC 8252 and
// adding the answer's parameters. Parsing and escaping are libcurl's.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/err.h"

namespace budgora::sandbox {

struct URLParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 in brackets
  std::string port;    // "" when the URL names none
  std::string path;
  std::string query;
  bool hasFragment = false;
  bool hasUserInfo = false;
};

Result<URLParts> parseURL(std::string_view url);

bool isLoopbackHost(std::string_view host);

// Why `uri` cannot be registered for a public client, or "" when it can: an
// absolute https URI, or http on a loopback address; never a fragment or user info.
std::string redirectURIProblem(std::string_view uri);

// Whether a requested redirect URI is the registered one. A loopback http URI
// registered without a port stands for every port (native apps listen on a
// port chosen at run time); everything else must match exactly.
bool redirectMatches(std::string_view registered, std::string_view requested);

// `url` with the parameters appended to its query, each escaped.
Result<std::string> withQuery(std::string_view url,
                              const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace budgora::sandbox
