// budgora-sandbox: serves the sandbox until SIGINT or SIGTERM. The first line on
// standard output is "listening on URL", so that scripts can read the address.
#include <signal.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "sandbox/duration.h"
#include "sandbox/sandbox.h"

namespace {

// The return value becomes the exit code: 0 after a stop signal, 1 when the sandbox does not
// start, 2 for a token lifetime that is malformed or not positive. Command-line errors leave
// earlier, with the code CLI11 picks.
int run(int argc, char** argv) {
  using namespace budgora::sandbox;
  CLI::App app{"budgora-sandbox: a local stand-in for the Budgora service on 127.0.0.1"};
  int port = 0;
  bool autoApprove = false, verbose = false;
  std::vector<std::string> tls;
  std::string data, releases, lifetime = "1h", hostName = "127.0.0.1";
  app.add_option("--port", port, "port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535));
  app.add_flag("--auto-approve", autoApprove, "approve sign-ins without showing the consent page");
  app.add_option("--tls", tls, "serve HTTPS with this PEM certificate and key")
      ->expected(2)
      ->type_name("CERT KEY");
  app.add_option("--data", data, "keep the state in FILE between runs")->type_name("FILE");
  app.add_option("--token-lifetime", lifetime, "access-token lifetime, such as 3600, 90s or 1h")
      ->capture_default_str();
  app.add_option("--host-name", hostName, "host name in the base URL and OAuth issuer")
      ->capture_default_str();
  app.add_option("--releases", releases, "serve the release download tree in DIR under /cli/")
      ->type_name("DIR");
  app.add_flag("--verbose", verbose, "print one line per request (method, path, status) on stderr");
  // This macro returns from run by itself, on a bad option and also after --help, so the lines
  // below see only parsed values.
  CLI11_PARSE(app, argc, argv);

  auto life = parseDuration(lifetime);
  // A text can parse and still give zero or less, hence two tests and two messages; life.error()
  // is read only when there is no value.
  if (!life || life->count() <= 0) {
    std::cerr << "budgora-sandbox: --token-lifetime: "
              << (life ? std::string("must be positive") : life.error().message()) << "\n";
    return 2;
  }

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask. A signal that comes while the sandbox starts stays pending
  // until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Options opts;
  opts.port = port;
  opts.autoApprove = autoApprove;
  opts.tokenLifetime = *life;
  opts.hostName = hostName;
  opts.dataFile = data;
  opts.releasesDir = releases;
  if (tls.size() == 2) {
    opts.certFile = tls[0];
    opts.keyFile = tls[1];
  }
  // Declared before sb and so destroyed after it, because the log callback keeps a reference to
  // this mutex.
  std::mutex errMu;
  if (verbose)
    opts.accessLog = [&errMu](std::string_view line) {
      std::lock_guard lock(errMu);
      std::cerr << line << std::endl;
    };
  auto sb = Sandbox::Start(std::move(opts));
  if (!sb) {
    std::cerr << "budgora-sandbox: " << sb.error().message() << "\n";
    return 1;
  }
  // std::endl flushes. With a pipe as output, the line could otherwise sit in the buffer while the
  // process waits below.
  std::cout << "listening on " << (*sb)->baseURL() << std::endl;

  int sig = 0;
  // No signal handler runs, so stop() is called as ordinary code on this thread and may lock or
  // allocate.
  sigwait(&stopSignals, &sig);
  (*sb)->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "budgora-sandbox: " << e.what() << "\n";
    return 1;
  }
}
