// Server-sent event framing: a stream of lines split into events. The reader
// is fed the bytes as they arrive (a transfer hands them over piece by piece),
// so a reply can be shown while it is still being written.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"

namespace budgora::assistant {

inline const Sentinel ErrUnexpectedEOF{"unexpected EOF"};

// A line may be this long; a longer one ends the reading rather than the memory.
inline constexpr size_t kMaxSSELine = size_t{8} << 20;
inline constexpr size_t kSSELineStart = size_t{64} << 10;

// One event: (id, event name, data lines joined with "\n"). True stops the reading.
using SSEHandler =
    std::function<bool(std::string_view id, std::string_view event, std::string_view data)>;

class sseReader {
 public:
  explicit sseReader(SSEHandler handler);

  // Reads the bytes; false once the reading has ended (the handler asked to
  // stop, or a line was too long) and later bytes are not wanted.
  bool feed(std::string_view bytes);
  // The result once the stream has ended, with the stream's own error if it
  // had one: none when the handler stopped, else the reader's error, the
  // stream's, or ErrUnexpectedEOF. An unfinished last event is dropped.
  Result<> end(std::optional<Err> streamErr = std::nullopt) const;
  bool stopped() const { return stopped_; }
  bool ended() const { return stopped_ || err_.has_value(); }

 private:
  // False when the handler asked to stop.
  bool line(std::string_view l);
  bool dispatch();

  SSEHandler handler_;
  std::string pending_;  // the current line, not yet ended
  // The data lines so far, joined with "\n" as they come (no copy at the end).
  std::string data_;
  bool hasData_ = false;
  std::string event_, id_;
  bool stopped_ = false;
  std::optional<Err> err_;
};

// Reads the whole stream through an sseReader.
Result<> readSSE(std::istream& in, const SSEHandler& handler);
Result<> readSSE(std::string_view bytes, const SSEHandler& handler);

}  // namespace budgora::assistant
