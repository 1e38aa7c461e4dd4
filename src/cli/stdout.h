// Standard output as a run writes it: straight to its handle, remembering why
// a write failed, so that a full disk or a closed pipe ends the run as what it
// is instead of as a success.
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>

#include "output/output.h"

namespace budgora::cmd {

// A stream buffer over an operating-system handle. After the first failed or
// short write it refuses everything, so the stream stays bad. Calls are
// serialised: there is no put area, so every write comes through here.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd);
  ~FdOutBuf() override;
  FdOutBuf(const FdOutBuf&) = delete;
  FdOutBuf& operator=(const FdOutBuf&) = delete;

  // The errno of the first failed write; 0 when none failed.
  int error() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool put(const char* s, size_t n);
  bool writeAll(const char* s, size_t n);
  bool drain();

  int fd_;
  // On a terminal every line goes out at once, so that it shows before what
  // follows on the error stream.
  bool lineBuffered_;
  int err_ = 0;
  mutable std::mutex mu_;
  std::string pending_;
};

// Points std::cout at handle 1 through an FdOutBuf for as long as it lives.
class StdoutOnHandle {
 public:
  StdoutOnHandle();
  ~StdoutOnHandle();
  StdoutOnHandle(const StdoutOnHandle&) = delete;
  StdoutOnHandle& operator=(const StdoutOnHandle&) = delete;

 private:
  FdOutBuf buf_;
  std::streambuf* previous_;
};

// The record of a run whose output could not be written to `out` (a stream
// that went bad): exit 5. A closed pipe is silent, as whoever read the output
// stopped on purpose, unless `changed`: the command had already changed data,
// which the message then tells, so that nobody repeats it blindly.
output::Error outputFailure(const std::ostream& out, bool changed);

}  // namespace budgora::cmd
