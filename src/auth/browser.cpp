// Starts the person's browser on a URL without a shell: the URL is one argv
// entry, so nothing in it can be read as a command or an option.
#include "auth/browser.h"
#include "core/text.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace budgora::auth {
namespace {

// How long an opener may take to fail before it counts as started.
constexpr std::chrono::milliseconds kStartGrace{1500};

enum class Outcome { Started, Failed };

Outcome launch(const std::string& program, const std::string& url) {
  posix_spawn_file_actions_t fa;
  if (posix_spawn_file_actions_init(&fa) != 0) return Outcome::Failed;
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                             nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return Outcome::Failed;

  // Openers such as xdg-open hand the URL to a running browser and exit; a
  // browser started directly keeps running. Wait only long enough to see an
  // early failure, then leave the rest to a reaper thread.
  const auto until = std::chrono::steady_clock::now() + kStartGrace;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Started : Outcome::Failed;
    if (r < 0) return Outcome::Started;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to reap it: the child stays a zombie until this process ends.
  }
  return Outcome::Started;
}

bool isWebURL(const std::string& url) {
  const std::string head = asciiLower(url.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

Result<> OpenBrowser(const std::string& url) {
  if (!isWebURL(url)) return fail("refusing to open a URL that is not http or https");
  std::vector<std::string> candidates;
  if (const char* b = std::getenv("BROWSER"); b && *b) {
    std::string list = b;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string entry = list.substr(start, end - start);
      if (!entry.empty()) candidates.push_back(entry);
      start = end + 1;
    }
  }
  candidates.push_back("xdg-open");
  for (const auto& program : candidates)
    if (launch(program, url) == Outcome::Started) return {};
  return fail("could not start a browser");
}

}  // namespace budgora::auth
