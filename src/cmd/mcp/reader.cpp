// Lines out of stdin's bytes. A line past the limit is dropped as it comes,
// so that a client sending without end costs a bounded buffer, not memory
// without bound.
#include "cmd/mcp/mcp.h"

namespace budgora::cmd::mcp {

namespace {

LineReader::Line lineOf(std::string text) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return {std::move(text), false};
}

}  // namespace

void LineReader::feed(std::string_view bytes, const std::function<void(Line)>& take) {
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    const std::string_view part = bytes.substr(0, nl);
    if (!skipping_) {
      // One byte more than the limit is allowed for a "\r" before the break.
      if (buf_.size() + part.size() > most_ + 1) {
        skipping_ = true;
        buf_.clear();
        buf_.shrink_to_fit();
      } else {
        buf_.append(part);
      }
    }
    if (nl == std::string_view::npos) return;
    bytes.remove_prefix(nl + 1);
    if (skipping_) {
      skipping_ = false;
      take({{}, true});
      continue;
    }
    std::string text = std::move(buf_);
    buf_.clear();
    Line l = lineOf(std::move(text));
    if (l.text.size() > most_) l = {{}, true};
    take(std::move(l));
  }
}

std::optional<LineReader::Line> LineReader::finish() {
  if (skipping_) {
    skipping_ = false;
    return Line{{}, true};
  }
  if (buf_.empty()) return std::nullopt;
  Line l = lineOf(std::move(buf_));
  buf_.clear();
  if (l.text.size() > most_) return Line{{}, true};
  return l;
}

}  // namespace budgora::cmd::mcp
