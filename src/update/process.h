// Starting a program without a shell, a terminal or any of our descriptors.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/err.h"

namespace budgora::update {

// Starts `path` with `args` (argv[1..]) and `env` ("NAME=value") in a session
// of its own (so no controlling terminal and no signals from ours), standard
// input from /dev/null, standard output and error on the given descriptors,
// and no other descriptor of this process.
Result<pid_t> startProgram(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, int outFd, int errFd);

// This process's environment.
std::vector<std::string> currentEnviron();
// This process's environment with `name` set to `value`.
std::vector<std::string> environWith(std::string_view name, std::string_view value);

}  // namespace budgora::update
