#include "cli/stdout.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace budgora::cmd {

namespace {

// Larger writes go out at once; smaller ones wait for a flush or for this much.
constexpr size_t kBuffer = 1 << 16;

}  // namespace

FdOutBuf::FdOutBuf(int fd) : fd_(fd), lineBuffered_(::isatty(fd) == 1) {}

FdOutBuf::~FdOutBuf() {
  std::lock_guard lock(mu_);
  drain();
}

int FdOutBuf::error() const {
  std::lock_guard lock(mu_);
  return err_;
}

bool FdOutBuf::writeAll(const char* s, size_t n) {
  size_t done = 0;
  while (err_ == 0 && done < n) {
    ssize_t w = ::write(fd_, s + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) err_ = errno;
    // A handle that takes nothing would be written to forever.
    else if (w == 0)
      err_ = EIO;
    else
      done += static_cast<size_t>(w);
  }
  return err_ == 0;
}

bool FdOutBuf::drain() {
  const bool ok = writeAll(pending_.data(), pending_.size());
  pending_.clear();
  return ok;
}

bool FdOutBuf::put(const char* s, size_t n) {
  if (err_ != 0) return false;
  // A large piece (a JSON document of many pages) goes out without a copy.
  if (n >= kBuffer) return drain() && writeAll(s, n);
  pending_.append(s, n);
  const bool lineDone =
      lineBuffered_ && std::string_view(s, n).find('\n') != std::string_view::npos;
  return (pending_.size() < kBuffer && !lineDone) || drain();
}

FdOutBuf::int_type FdOutBuf::overflow(int_type c) {
  std::lock_guard lock(mu_);
  if (traits_type::eq_int_type(c, traits_type::eof())) return err_ == 0 ? 0 : traits_type::eof();
  const char ch = traits_type::to_char_type(c);
  return put(&ch, 1) ? c : traits_type::eof();
}

std::streamsize FdOutBuf::xsputn(const char* s, std::streamsize n) {
  std::lock_guard lock(mu_);
  return put(s, static_cast<size_t>(n)) ? n : 0;
}

int FdOutBuf::sync() {
  std::lock_guard lock(mu_);
  return drain() ? 0 : -1;
}

StdoutOnHandle::StdoutOnHandle() : buf_(STDOUT_FILENO), previous_(std::cout.rdbuf(&buf_)) {}

StdoutOnHandle::~StdoutOnHandle() {
  std::cout.flush();
  std::cout.rdbuf(previous_);
}

output::Error outputFailure(const std::ostream& out, bool changed) {
  const auto* fd = dynamic_cast<const FdOutBuf*>(out.rdbuf());
  const int err = fd ? fd->error() : 0;
  std::string msg = "cannot write to standard output";
  if (err != 0) msg += std::string(": ") + std::strerror(err);
  if (changed) msg += " (the change was made)";
  output::Error rec = output::record(
      output::Exit::Unavailable, std::move(msg),
      changed ? "the change was made: check it before running the command again" : "retry later");
  // A reader that stopped reading did so on purpose; but a change it did not
  // see the end of is worth a line.
  rec.Silent = err == EPIPE && !changed;
  return rec;
}

}  // namespace budgora::cmd
