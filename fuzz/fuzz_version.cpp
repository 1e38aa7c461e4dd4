// Any text parses or not without failing. A parsed version compares equal to
// itself, a release version written back parses to the same version, and the
// order is antisymmetric against a fixed release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace budgora::update;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Version v = Parse(in);
  if (!v.ok) {
    if (v.major || v.minor || v.patch || !v.pre.empty() || !v.build.empty()) std::abort();
    return 0;
  }
  if (Compare(v, v) != 0) std::abort();
  if (v.isRelease() && Compare(Parse(v.text()), v) != 0) std::abort();
  Version ref = Parse("1.4.0-rc.1");
  if (Compare(v, ref) != -Compare(ref, v)) std::abort();
  return 0;
}
