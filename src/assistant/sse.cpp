/*
 * Turns raw bytes into events in three steps: `feed` cuts lines, `line` sorts each one into the
 * fields of the event being built, and a blank line makes `dispatch` hand those fields to the
 * handler. A handler's true travels back up as `stopped_`, which, like a too-long line, makes
 * `feed` return false and ignore later bytes. `end` is asked last, since only then can a missing
 * stop be told from an unfinished stream.
 */
#include "assistant/sse.h"

#include <fmt/format.h>

namespace budgora::assistant {

sseReader::sseReader(SSEHandler handler) : handler_(std::move(handler)) {
  pending_.reserve(kSSELineStart);
}

bool sseReader::feed(std::string_view bytes) {
  while (!ended() && !bytes.empty()) {
    const size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    // Checked before appending, so `pending_` stays within the limit; it bounds one line, not an
    // event's joined data.
    if (pending_.size() + piece.size() > kMaxSSELine) {
      err_ = Err(fmt::format("an event-stream line is longer than {} MiB", kMaxSSELine >> 20));
      break;
    }
    if (nl == std::string_view::npos) {
      pending_.append(piece);
      break;
    }
    bytes.remove_prefix(nl + 1);
    // A line that lies whole in one chunk is parsed in place; one split as "da" and "ta: x" is
    // joined in `pending_` first.
    if (pending_.empty()) {
      if (!line(piece)) stopped_ = true;
    } else {
      pending_.append(piece);
      std::string whole;
      whole.swap(pending_);
      if (!line(whole)) stopped_ = true;
      // The buffer keeps its room for the next long line only up to its start size.
      pending_.reserve(kSSELineStart);
    }
  }
  return !ended();
}

bool sseReader::line(std::string_view l) {
  if (l.ends_with('\r')) l.remove_suffix(1);
  if (l.empty()) return !dispatch();
  if (l.front() == ':') return true;
  const size_t colon = l.find(':');
  std::string_view name = l.substr(0, colon), value;
  if (colon != std::string_view::npos) {
    value = l.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  if (name == "data") {
    // The flag, not `data_.empty()`, decides: "data:" followed by "data: x" must give "\nx".
    if (hasData_) data_ += '\n';
    data_.append(value);
    hasData_ = true;
  } else if (name == "event")
    event_ = value;
  else if (name == "id")
    id_ = value;
  return true;
}

bool sseReader::dispatch() {
  bool stop = false;
  // Blank lines in a row, or an event with only an id, never reach the handler.
  if (hasData_ || !event_.empty()) stop = handler_(id_, event_, data_);
  // clear() keeps the room, so the next event's data needs no new buffer.
  data_.clear();
  hasData_ = false;
  event_.clear();
  id_.clear();
  return stop;
}

Result<> sseReader::end(std::optional<Err> streamErr) const {
  // A stop by the handler wins over a stream error, because ending the transfer early may itself
  // be reported as one.
  if (stopped_) return {};
  if (err_) return fail(*err_);
  if (streamErr) return fail(*streamErr);
  return fail(Err::of(ErrUnexpectedEOF));
}

Result<> readSSE(std::string_view bytes, const SSEHandler& handler) {
  sseReader r(handler);
  r.feed(bytes);
  return r.end();
}

Result<> readSSE(std::istream& in, const SSEHandler& handler) {
  sseReader r(handler);
  char buf[16384];
  while (!r.ended() && in) {
    in.read(buf, sizeof buf);
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    r.feed(std::string_view(buf, size_t(n)));
  }
  if (in.bad()) return r.end(Err("reading the event stream failed"));
  return r.end();
}

}  // namespace budgora::assistant
