// Shared pieces of the auth integration tests: temporary directories, child
// processes with a deadline, a test CA made with openssl, and small scripts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs child programs with captured output and builds the files the auth tests need. spawn starts
// a child and returns at once, wait polls until it ends and reads back its output, and run and sh
// join the two steps. The link between them is a pair of files in the caller's directory named
// after the tag, so children that overlap in one directory need different tags. makeCA and
// browserScript write into the same kind of directory, usually a TempDir, which must outlive
// everything still using those paths.
extern char** environ;

namespace budgora::authtest {

namespace fs = std::filesystem;

// Owns one directory and deletes it with its contents at the end of the scope. Copying is deleted
// because two owners would both remove the same directory.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the template must be a mutable string
    // and path_ is taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "budgora-auth-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so the result does not tell a missing
// file from an empty one.
inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text, fs::perms mode) {
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // The inner scope has closed the stream by now, so the text is flushed and a script can be
  // executed at once. Setting the mode last also permits modes without write access.
  fs::permissions(p, mode);
}

// The environment of this process with some variables replaced (or, with an
// empty optional, removed).
inline std::vector<std::string> environWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string key = kv.substr(0, kv.find('='));
    // Every changed variable is dropped here, and the loop below appends only those with a value.
    // With {A: "1", B: nullopt}, the old A and B both go and only "A=1" comes back.
    if (!changes.contains(key)) out.push_back(kv);
  }
  for (const auto& [k, v] : changes)
    if (v) out.push_back(k + "=" + *v);
  return out;
}

// out and err are the paths of the capture files, not their text; wait reads them.
struct Child {
  pid_t pid = -1;
  fs::path out, err;
};

struct Exit {
  int code = -1;  // -1: did not end in time (then killed) or did not start
  std::string out, err;
};

// args must not be empty, and args[0] must be a path, since posix_spawn does not search PATH. A
// started child has to be handed to wait, or it is never reaped.
inline Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const fs::path& dir, const std::string& tag) {
  Child c;
  c.out = dir / (tag + ".out");
  c.err = dir / (tag + ".err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Files instead of pipes mean a talkative child cannot block on a full buffer while nobody
  // reads.
  posix_spawn_file_actions_addopen(&fa, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv, envp;
  // These pointers borrow from args and env. The const_cast only satisfies the C signature; the
  // strings are not modified.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Failure is reported by the return value, and pid is reset to -1 because wait takes that as
  // "did not start".
  if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// Waits for the child with a generous deadline (polling, no fixed sleep).
inline Exit wait(const Child& c, std::chrono::seconds limit = std::chrono::seconds(90)) {
  Exit x;
  if (c.pid <= 0) return x;
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) {
      // A death by signal is mapped as shells do it: SIGKILL, number 9, gives 137.
      x.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // Past the deadline the child is killed and reaped with a blocking waitpid. The code stays -1,
    // so a timeout is not mistaken for a 137 exit.
    if (std::chrono::steady_clock::now() > until) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  x.out = readFile(c.out);
  x.err = readFile(c.err);
  return x;
}

inline Exit run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const fs::path& dir, const std::string& tag) {
  return wait(spawn(args, env, dir, tag));
}

// Calls that keep the default tag overwrite each other's sh.out and sh.err.
inline Exit sh(const std::string& script, const fs::path& dir, const std::string& tag = "sh") {
  return run({"/bin/sh", "-c", script}, environWith({}), dir, tag);
}

// A CA and a server certificate for 127.0.0.1 signed by it, made now.
struct TestCA {
  fs::path caCert, serverCert, serverKey;
};

inline std::optional<TestCA> makeCA(const fs::path& dir) {
  const std::string d = dir.string();
  // set -e makes the first failing command end the script with a non-zero code, which is the one
  // thing checked below. The directory stands in single quotes, so its path must not contain one.
  const std::string script =
      "set -e; cd '" + d +
      "'\n"
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
      "-keyout ca.key -out ca.pem -days 2 -subj '/CN=budgora auth test CA' "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n"
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
      "-keyout server.key -out server.csr -subj '/CN=127.0.0.1'\n"
      "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n"
      "extendedKeyUsage=serverAuth\\n' > server.ext\n"
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
      "-out server.pem -days 2 -extfile server.ext\n";
  Exit x = sh(script, dir, "openssl");
  if (x.code != 0) {
    ADD_FAILURE() << "openssl failed: " << x.err;
    return std::nullopt;
  }
  return TestCA{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
}

// The "browser": a script that does what a person does on the consent page.
// mode "allow" / "deny" posts that decision; "follow" only follows redirects
// (for a sandbox that approves at once). Every step is logged to `log`.
inline fs::path browserScript(const fs::path& dir, const std::string& mode) {
  fs::path p = dir / ("browser-" + mode + ".sh");
  fs::path log = dir / ("browser-" + mode + ".log");
  std::string s =
      "#!/bin/sh\n"
      "exec >>'" +
      log.string() +
      "' 2>&1\n"
      "echo \"args: $#\"\n"
      "url=\"$1\"\n";
  if (mode == "follow") {
    s += "curl -sS -L -o /dev/null -w 'final %{http_code}\\n' \"$url\"\n";
  } else {
    const std::string decision = mode;
    s += "page=$(curl -sS \"$url\") || exit 1\n"
         "rid=$(printf '%s' \"$page\" | sed -n 's/.*name=\"request_id\" "
         "value=\"\\([^\"]*\\)\".*/\\1/p')\n"
         "[ -n \"$rid\" ] || { echo 'no consent form'; exit 1; }\n"
         "base=\"${url%%/oauth/authorize*}\"\n"
         "curl -sS -L -o /dev/null -w 'final %{http_code}\\n' --data-urlencode \"request_id=$rid\" "
         "--data 'decision=" +
         decision + "' \"$base/oauth/authorize\"\n";
  }
  writeFile(p, s, fs::perms::owner_all);
  return p;
}

}  // namespace budgora::authtest
