// The standard-output buffer: every byte in order while the handle takes them,
// the first failure kept (and everything after it refused), and the record a
// run then ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <thread>

#include "cli/stdout.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

std::string readAll(int fd) {
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  return got;
}

}  // namespace

TEST(FdOutBuf, WritesEveryByteInOrder) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::string want;
  for (int i = 0; i < 5000; ++i) want += "line " + std::to_string(i) + "\n";
  want += std::string(200000, 'x');  // larger than the buffer, in one write
  std::string got;
  std::thread reader([&] { got = readAll(p[0]); });
  {
    FdOutBuf buf(p[1]);
    std::ostream out(&buf);
    for (int i = 0; i < 5000; ++i) out << "line " << i << '\n';
    out.write(want.data() + want.size() - 200000, 200000);
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(buf.error(), 0);
  }
  ::close(p[1]);
  reader.join();
  ::close(p[0]);
  EXPECT_EQ(got, want);
}

// As the C library does on a terminal: a finished line is shown at once, so it
// comes before whatever the program then writes on its error stream.
TEST(FdOutBuf, OnATerminalEachLineGoesOutAtOnce) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int term = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(term, 0);
  auto shown = [&](int waitMs) {
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, waitMs) == 1) {
      char buf[256];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
      if (got.find('\n') != std::string::npos) break;
    }
    return got;
  };
  {
    FdOutBuf buf(term);
    std::ostream out(&buf);
    out << "half";
    EXPECT_EQ(shown(0), "");
    out << " a line\n";
    EXPECT_EQ(shown(10000), "half a line\r\n");
  }
  ::close(term);
  ::close(master);
}

TEST(FdOutBuf, KeepsTheFirstFailureAndRefusesTheRest) {
  signal(SIGPIPE, SIG_IGN);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  struct Case {
    const char* name;
    int fd;
    int err;
    bool silent;
    std::string msg;
  } cases[] = {
      {"full", full, ENOSPC, false, "cannot write to standard output: No space left on device"},
      {"no reader", p[1], EPIPE, true, "cannot write to standard output: Broken pipe"},
      {"closed handle", 1000, EBADF, false, "cannot write to standard output: Bad file descriptor"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    FdOutBuf buf(k.fd);
    std::ostream out(&buf);
    out << "hello";
    EXPECT_TRUE(out.good()) << "nothing is written before a flush";
    out.flush();
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(buf.error(), k.err);
    out.clear();
    out << "more" << std::flush;
    EXPECT_TRUE(out.bad()) << "a failed handle is not written to again";

    output::Error rec = outputFailure(out, false);
    EXPECT_EQ(rec.Code, 5);
    EXPECT_EQ(rec.Msg, k.msg);
    EXPECT_EQ(rec.Hint, "retry later");
    EXPECT_EQ(rec.Silent, k.silent);
    // After a change even a reader that went away gets the line.
    output::Error changed = outputFailure(out, true);
    EXPECT_EQ(changed.Code, 5);
    EXPECT_EQ(changed.Msg, k.msg + " (the change was made)");
    EXPECT_EQ(changed.Hint, "the change was made: check it before running the command again");
    EXPECT_FALSE(changed.Silent);
  }
  ::close(p[1]);
  ::close(full);
}

TEST(FdOutBuf, AStreamOfAnotherKindHasNoReason) {
  std::ostringstream s;
  s.setstate(std::ios::badbit);
  output::Error rec = outputFailure(s, false);
  EXPECT_EQ(rec.Msg, "cannot write to standard output");
  EXPECT_FALSE(rec.Silent);
}
