// The listing's re-keying writer against the tree path it stands in for: a
// page it accepts is written byte for byte as decoding, re-keying and writing
// it would, with the same cursors; a page the decoder refuses it refuses too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "jsonx/jsonx.h"
#include "jsonx/rekey.h"
#include "output/output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace budgora;
  using fuzz::check;
  const std::string answer(reinterpret_cast<const char*>(data), size);
  std::string body = answer, out;
  jsonx::ListRekeyer rk;
  auto got = rk.Append(body, out, 2, 0);
  check(body == answer, "the answer's text changed");
  auto cursors = rk.Cursors(body);
  auto v = jsonx::Decode(answer);
  if (!got) {
    check(out.empty(), "a refused page left text behind");
    return 0;
  }
  check(static_cast<bool>(v), "accepted what the decoder refuses");
  check(static_cast<bool>(cursors), "Append took a page whose cursors cannot be read");
  std::string want;
  size_t items = 0;
  const jsonx::Object* obj = v->asObject();
  const jsonx::Value* list = obj ? obj->find("items") : nullptr;
  if (list && list->asArray())
    for (const jsonx::Value& it : *list->asArray()) {
      want += items++ ? ",\n    " : "\n    ";
      output::appendJSON(want, jsonx::Snake(it), 2);
    }
  check(out == want, "the written items differ from the tree path's");
  check(got->items == items, "the item counts differ");
  check(got->nextCursor == jsonx::Str(*v, "nextCursor"), "nextCursor differs");
  check(cursors->nextCursor == got->nextCursor, "the cursor pass reads another nextCursor");
  check(got->next_cursor == jsonx::Str(*v, "next_cursor"), "next_cursor differs");
  return 0;
}
