// Any bytes give a value or an error; and a value that decoded is the same
// value when decoded again from the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jsonx/jsonx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto v = budgora::jsonx::Decode(in);
  auto exact = budgora::jsonx::DecodeExact(in);
  // A document that fills the input decodes the same either way.
  if (exact && !(v && *v == *exact)) abort();
  if (v) {
    auto s = budgora::jsonx::Snake(*v);
    (void)budgora::jsonx::Str(s, "items", 0, "id");
    (void)budgora::jsonx::Num(s, 0);
  }
  return 0;
}
