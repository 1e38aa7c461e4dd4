// The entry point: the version the build baked in, one run, its exit code.
#include <string>
#include <vector>

#include "cmd/root.h"

#ifndef BUDGORA_VERSION
#define BUDGORA_VERSION "dev"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return budgora::cmd::Execute(BUDGORA_VERSION, args);
}
