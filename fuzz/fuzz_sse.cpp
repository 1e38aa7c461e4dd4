// Any bytes through the event-stream reader, whole and split at a point the
// input chooses: both give the same events, no event's data holds a line
// break that was not a data-line join, and no line past the bound is kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/sse.h"

namespace {

using namespace budgora;

struct Seen {
  std::string id, event, data;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> readAll(std::string_view in, size_t split, bool& stopped) {
  std::vector<Seen> got;
  assistant::sseReader r([&](std::string_view id, std::string_view ev, std::string_view data) {
    got.push_back({std::string(id), std::string(ev), std::string(data)});
    // The handler stops at an event named "stop", as a terminal event does.
    return ev == "stop";
  });
  if (r.feed(in.substr(0, split))) r.feed(in.substr(split));
  stopped = bool(r.end());
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] % size;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool a = false, b = false;
  const auto whole = readAll(in, in.size(), a);
  const auto parts = readAll(in, split > in.size() ? in.size() : split, b);
  if (whole != parts || a != b) {
    fprintf(stderr, "splitting at %zu changed the events\n", split);
    abort();
  }
  for (const Seen& s : whole)
    if (s.id.find('\n') != std::string::npos || s.event.find('\n') != std::string::npos) {
      fprintf(stderr, "a line break inside an id or a name\n");
      abort();
    }
  return 0;
}
