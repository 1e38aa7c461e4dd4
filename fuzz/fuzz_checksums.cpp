// Any checksum list and name give a digest or an error. A digest found is 64
// lower-case hexadecimal digits that stand (in any letter case) in the list
// beside the name; the signature check on random bytes never passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/release.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // The first line names the file; the rest is the list.
  size_t nl = in.find('\n');
  std::string_view name = nl == std::string_view::npos ? in : in.substr(0, nl);
  std::string_view list = nl == std::string_view::npos ? "" : in.substr(nl + 1);
  auto got = budgora::update::checksumFor(list, name);
  if (got) {
    if (got->size() != 64) std::abort();
    for (char c : *got)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
    std::string lower(list);
    for (char& c : lower)
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (lower.find(*got) == std::string::npos || list.find(name) == std::string_view::npos)
      std::abort();
  }
  unsigned char key[32] = {1};
  if (budgora::update::signedBy(list, name, {budgora::update::Key(key, key + 32)})) std::abort();
  return 0;
}
