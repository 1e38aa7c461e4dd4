/*
 * Starts a program through posix_spawn, detached from this process's terminal and open files, and
 * builds the environment lists handed to it. startProgram copies its arguments into strings it
 * owns, points the C arrays at them and lets the spawn attributes and file actions do the setup in
 * the child. It returns the process id at once and does not wait, so reaping the child is left to
 * the caller.
 */
#include "update/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace budgora::update {
namespace {

struct Actions {
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  Actions() {
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
  }
  ~Actions() {
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
  }
};

// The pointers lead into the strings of v, so v must stay alive and unchanged while the array is
// in use. The closing null is what posix_spawn takes as the end.
std::vector<char*> pointers(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::vector<std::string> currentEnviron() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

std::vector<std::string> environWith(std::string_view name, std::string_view value) {
  std::vector<std::string> out;
  // The "=" keeps longer names apart: setting "HOME" drops "HOME=/root" but keeps "HOMEPAGE=x".
  const std::string prefix = std::string(name) + "=";
  for (char** e = environ; e && *e; ++e)
    if (!std::string_view(*e).starts_with(prefix)) out.emplace_back(*e);
  out.push_back(prefix + std::string(value));
  return out;
}

Result<pid_t> startProgram(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, int outFd, int errFd) {
  Actions a;
  posix_spawn_file_actions_addopen(&a.fa, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in the order they were added, so both descriptors are duplicated before
  // everything from 3 up is closed.
  posix_spawn_file_actions_adddup2(&a.fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&a.fa, errFd, 2);
  posix_spawn_file_actions_addclosefrom_np(&a.fa, 3);
  posix_spawnattr_setflags(&a.attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A signal mask and ignored signals survive exec, so both are reset to keep the child from
  // inheriting ours.
  posix_spawnattr_setsigmask(&a.attr, &none);
  posix_spawnattr_setsigdefault(&a.attr, &all);

  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envv = env;
  auto argp = pointers(argv);
  auto envp = pointers(envv);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &a.fa, &a.attr, argp.data(), envp.data());
  // posix_spawn returns the error number itself and need not set errno.
  if (rc != 0) return fail(std::strerror(rc));
  return pid;
}

}  // namespace budgora::update
