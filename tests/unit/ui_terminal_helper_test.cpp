// The pseudo-terminal helper that terminal tests (here and end to end) rely on.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/pty.h"

namespace budgora::testpty {
namespace {

using namespace std::chrono_literals;

// The script runs under /bin/sh with all other options at their defaults, which callers then
// adjust.
Options shell(const std::string& script) {
  Options o;
  o.argv = {"/bin/sh", "-c", script};
  return o;
}

TEST(TestPty, TypesInputAndCollectsOutputAndExitCode) {
  auto r = testpty::Run(shell("read line; echo \"got:$line\"; exit 3"), "hello\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->exitCode, 3);
  EXPECT_EQ(r->signal, 0);
  EXPECT_FALSE(r->timedOut);
  // The typed "hello" is not repeated and the line ends in a bare newline, since echo and newline
  // translation are off unless asked for.
  EXPECT_EQ(r->output, "got:hello\n");
}

TEST(TestPty, EchoAndNewlineTranslationLikeARealTerminal) {
  Options o = shell("read line; echo \"got:$line\"");
  o.echo = true;
  o.translateNewlines = true;
  auto r = testpty::Run(o, "hi\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->output, "hi\r\ngot:hi\r\n");
}

TEST(TestPty, EndOfInput) {
  // The last argument ends the input after the text. Without it cat would keep waiting and "end"
  // would not be printed.
  auto r = testpty::Run(shell("cat; echo end"), "abc\n", true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->output, "abc\nend\n");
  EXPECT_EQ(r->exitCode, 0);
}

TEST(TestPty, StdoutToAPipeOtherStreamsOnTheTerminal) {
  // The tests are chained, so "out" appears only if stdin and stderr are terminals and stdout is
  // not.
  Options o = shell("test -t 0 && test -t 2 && ! test -t 1 && echo out; echo err >&2");
  o.separateStdout = true;
  auto r = testpty::Run(o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->stdoutBytes, "out\n");
  EXPECT_EQ(r->output, "err\n");
}

TEST(TestPty, EnvironmentIsExactlyAsAsked) {
  Options o = shell("echo \"${FOO}-${HOME:-nohome}\"");
  o.inheritEnv = false;
  o.env = {"FOO=bar"};
  auto r = testpty::Run(o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->output, "bar-nohome\n");

  // The second expansion prints "path" only when PATH is set, which shows that the rest of the
  // environment is still inherited.
  Options keep = shell("echo \"${FOO:-unset}-${PATH:+path}\"");
  keep.unsetEnv = {"FOO"};
  setenv("FOO", "inherited", 1);
  auto k = testpty::Run(keep);
  // Unset before the assertion, so a failure does not leave FOO behind for later tests.
  unsetenv("FOO");
  ASSERT_TRUE(k) << k.error();
  EXPECT_EQ(k->output, "unset-path\n");
}

TEST(TestPty, WindowSizeAndResize) {
  Options o = shell("stty size; read x; stty size");
  o.rows = 30;
  o.cols = 120;
  auto p = Pty::Spawn(o);
  ASSERT_TRUE(p) << p.error();
  // The first size must be read before the resize, or both lines could show the new one. The
  // newline written afterwards releases the second stty.
  ASSERT_TRUE(p->ReadUntil("30 120\n"));
  ASSERT_TRUE(p->Resize(40, 200));
  ASSERT_TRUE(p->Write("\n"));
  const Outcome r = p->Wait();
  EXPECT_EQ(r.output, "30 120\n40 200\n");
}

TEST(TestPty, InterruptReachesTheProgram) {
  auto p = Pty::Spawn(shell("echo ready; exec sleep 60"));
  ASSERT_TRUE(p) << p.error();
  ASSERT_TRUE(p->ReadUntil("ready"));
  // The shell may still be exec'ing: interrupt until the sleeping program dies.
  Outcome r;
  for (int i = 0; i < 100 && r.signal == 0; ++i) {
    ASSERT_TRUE(p->Interrupt());
    r = p->Wait(200ms);
    if (r.timedOut) break;
  }
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, SIGINT);
  // The exit code follows the shell convention for death by signal: 128 + 2 = 130 for SIGINT.
  EXPECT_EQ(r.exitCode, 128 + SIGINT);
}

TEST(TestPty, DeadlineKillsAHangingProgram) {
  auto p = Pty::Spawn(shell("echo started; exec sleep 60"));
  ASSERT_TRUE(p) << p.error();
  ASSERT_TRUE(p->ReadUntil("started"));
  const Outcome r = p->Wait(100ms);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  // Output collected before the kill is kept in the result.
  EXPECT_EQ(r.output, "started\n");
}

TEST(TestPty, DescendantHoldingTheTerminalDoesNotHangWait) {
  const auto began = std::chrono::steady_clock::now();
  // The background sleep holds the terminal open for 20 seconds after the shell exits. Finishing
  // within 15 shows that Wait does not hold out for the terminal to close.
  auto r = testpty::Run(shell("sleep 20 & echo done"), {}, false, 60s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->timedOut);
  EXPECT_EQ(r->output, "done\n");
  EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
}

TEST(TestPty, DroppingAPtyKillsAndReapsItsChild) {
  pid_t pid;
  {
    auto p = Pty::Spawn(shell("exec sleep 60"));
    ASSERT_TRUE(p) << p.error();
    pid = p->pid();
    EXPECT_EQ(kill(pid, 0), 0);
  }
  // Signal 0 only asks whether the process exists. A killed child that was not reaped would still
  // exist, so ESRCH proves both steps.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(TestPty, ProgramsThatCannotStartAreErrors) {
  // One name is a path and the other needs a PATH search; both must fail in Spawn itself, not as
  // an exit code later.
  for (const char* prog : {"/nonexistent/program", "no-such-program-anywhere"}) {
    Options o;
    o.argv = {prog};
    const auto p = Pty::Spawn(o);
    EXPECT_FALSE(p) << prog;
  }
  EXPECT_FALSE(Pty::Spawn(Options{}));
  Options badDir = shell("true");
  badDir.cwd = "/nonexistent/dir";
  EXPECT_FALSE(Pty::Spawn(badDir));
}

}  // namespace
}  // namespace budgora::testpty
