// Decode, write, decode again: the second write must equal the first, and a
// written document always decodes (the writer never makes invalid JSON).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jsonx/jsonx.h"
#include "output/output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto v = budgora::jsonx::Decode(in);
  if (!v) return 0;
  std::string first = budgora::output::toJSON(*v);
  auto again = budgora::jsonx::DecodeExact(first);
  if (!again) {
    fprintf(stderr, "written document does not decode: %s\n", again.error().message().c_str());
    abort();
  }
  std::string second = budgora::output::toJSON(*again);
  if (first != second) abort();
  // Pretty of a written document is the same document (it has sorted,
  // unique keys already).
  if (budgora::output::Pretty(first) != first) abort();
  return 0;
}
