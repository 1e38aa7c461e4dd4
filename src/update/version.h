// Semantic version texts: the running build's, the release server's latest and
// the one a downloaded program reports. Every self-update decision orders them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace budgora::update {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, empty for none
  std::string build;             // build metadata, empty for none
  bool ok = false;               // whether the text parsed at all

  // Parsed, without pre-release identifiers and without build metadata.
  bool isRelease() const { return ok && pre.empty() && build.empty(); }
  // "major.minor.patch" (meaningful for release versions).
  std::string text() const;
};

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly: no "v", no white space, no
// leading zeros in the three numbers. A number too large for 64 bits does not
// parse. On failure the result has ok == false and everything else empty.
Version Parse(std::string_view text);

// -1, 0 or 1 as a is older than, equal to or newer than b; build metadata
// never counts.
int Compare(const Version& a, const Version& b);

// Precedence of two pre-release identifiers: numeric ones by value and older
// than any non-numeric one; others byte by byte.
int comparePre(std::string_view a, std::string_view b);

}  // namespace budgora::update
