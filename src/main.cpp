// The entry point: the version the build baked in, one run, its exit code.
#include <signal.h>

#include <string>
#include <vector>

#include "cmd/root.h"

#ifndef BUDGORA_VERSION
#define BUDGORA_VERSION "dev"
#endif

int main(int argc, char** argv) {
  // A reader that went away is a failed write, reported with its exit code
  // (and, after a change, with word of it), never a death by signal.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return budgora::cmd::Execute(BUDGORA_VERSION, args);
}
