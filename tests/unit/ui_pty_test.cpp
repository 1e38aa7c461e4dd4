// The colour decision as the program makes it for real: this test binary runs
// itself on a pseudo-terminal as a probe that reports its Terms.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "support/pty.h"
#include "ui/ui.h"

namespace budgora::ui {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProbeVar = "BUDGORA_UI_TEST_PROBE";

// Runs before the test framework starts when the probe variable is set:
// reports both streams' decisions, runs a spinner on stderr, and exits.
const bool probed = [] {
  const char* mode = std::getenv(kProbeVar);
  if (!mode || !*mode) return false;
  const Term out = Stdout();
  const Term err = Stderr();
  out.Println("out color=" + std::to_string(out.Color) + " width=" + std::to_string(out.Width()) +
              " " + out.Bold("b"));
  out.Flush();
  err.Println("err color=" + std::to_string(err.Color) + " " + err.Bold("b"));
  err.Spin("Working").Stop();
  err.Println("end");
  err.Flush();
  std::_Exit(0);
}();

struct Probe {
  std::string output;       // the terminal: stderr, and stdout unless piped
  std::string stdoutBytes;  // stdout when piped
};

Probe probe(std::vector<std::string> env, bool pipeStdout, unsigned short cols = 200) {
  testpty::Options o;
  o.argv = {"/proc/self/exe"};
  o.unsetEnv = {"NO_COLOR",      "CLICOLOR_FORCE", "TERM",        "CLAUDECODE",
                "CODEX_SANDBOX", "GEMINI_CLI",     "CURSOR_AGENT"};
  o.env = std::move(env);
  o.env.push_back(std::string(kProbeVar) + "=1");
  o.cols = cols;
  o.separateStdout = pipeStdout;
  auto r = testpty::Run(o, {}, false, 60s);
  if (!r) {
    ADD_FAILURE() << r.error();
    return {};
  }
  EXPECT_FALSE(r->timedOut);
  EXPECT_EQ(r->exitCode, 0) << r->output;
  return {r->output, r->stdoutBytes};
}

const std::string kBold = "\x1b[1mb\x1b[0m";
const std::string kSpin = "\r\x1b[K\x1b[36m⠋\x1b[0m Working";

TEST(UiOnTerminal, ColourOnTerminalOffOnPipe) {
  const Probe both = probe({"TERM=xterm-256color"}, false);
  EXPECT_NE(both.output.find("out color=1 width=100 " + kBold + "\n"), std::string::npos)
      << both.output;
  EXPECT_NE(both.output.find("err color=1 " + kBold + "\n" + kSpin), std::string::npos)
      << both.output;
  EXPECT_NE(both.output.find("\r\x1b[Kend\n"), std::string::npos) << both.output;

  // stdout to a pipe, stderr still on the terminal: each stream decides alone.
  const Probe piped = probe({"TERM=xterm-256color"}, true);
  EXPECT_EQ(piped.stdoutBytes, "out color=0 width=80 b\n");
  EXPECT_NE(piped.output.find("err color=1 " + kBold), std::string::npos) << piped.output;
}

TEST(UiOnTerminal, WidthFollowsTheWindow) {
  const Probe narrow = probe({"TERM=xterm"}, false, 60);
  EXPECT_NE(narrow.output.find("out color=1 width=60 "), std::string::npos) << narrow.output;
}

TEST(UiOnTerminal, EnvironmentTurnsColourAndSpinnerOff) {
  for (const char* var : {"NO_COLOR=1", "TERM=dumb", "CLAUDECODE=1", "CURSOR_AGENT=1"}) {
    const Probe p = probe({var}, false);
    EXPECT_EQ(p.output, "out color=0 width=100 b\nerr color=0 b\nend\n") << var;
  }
  // Forced colour reaches a pipe too, but never past NO_COLOR.
  const Probe forced = probe({"CLICOLOR_FORCE=1"}, true);
  EXPECT_EQ(forced.stdoutBytes, "out color=1 width=80 " + kBold + "\n");
  const Probe vetoed = probe({"CLICOLOR_FORCE=1", "NO_COLOR=1"}, true);
  EXPECT_EQ(vetoed.stdoutBytes, "out color=0 width=80 b\n");
}

}  // namespace
}  // namespace budgora::ui
