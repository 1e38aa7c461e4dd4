// What a run loads: commands that never reach the network start without
// libcurl and without the sign-in server's libraries; the first command that
// does reach for the network opens libcurl then. The dynamic loader's own
// report (LD_DEBUG=files, on standard error) says which files were loaded.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "e2e/harness.h"

using namespace budgora;

namespace {

e2e::Outcome runTraced(const std::vector<std::string>& args) {
  e2e::Options o;
  o.env = {"LD_DEBUG=files"};
  return e2e::run(args, o);
}

}  // namespace

// The files the loader opened, as it names them ("libc.so.6").
std::set<std::string> loaded(const std::string& report) {
  std::set<std::string> out;
  for (size_t at = report.find("file="); at != std::string::npos; at = report.find("file=", at)) {
    at += 5;
    out.insert(report.substr(at, report.find_first_of(" \t\n", at) - at));
  }
  return out;
}

// Help, completion, the version and whatever the parser refuses, the full
// command tree behind them included: no network, TLS, keyring, archive or
// sign-in-server library is loaded.
TEST(Startup, CommandsWithoutTheNetworkLoadNoNetworkLibrary) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"version"}, 0},
      {{"version", "--json"}, 0},
      {{"--help"}, 0},
      {{"help"}, 0},
      {{"help", "expenses"}, 0},
      {{"expenses", "list", "--help"}, 0},
      {{"guide"}, 0},
      {{"completion", "bash"}, 0},
      {{"completion", "zsh"}, 0},
      {{"completion", "fish"}, 0},
      {{}, 2},
      {{"nosuch"}, 2},
      {{"--nosuch"}, 2},
      {{"expenses", "list", "--limit", "x"}, 2},
      {{"undo"}, 2},
      {{"version", "extra"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = runTraced(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::set<std::string> files = loaded(r.err);
    // The report is there at all, so that its silence below means something.
    ASSERT_TRUE(files.contains("libc.so.6")) << r.err;
    for (const std::string& f : files) {
      for (const char* lib : {"libcurl", "libssl", "libcrypto", "libsecret", "libglib", "libgio",
                              "libarchive", "libbudgora-loopback", "libcpp-httplib"})
        EXPECT_FALSE(f.starts_with(lib)) << f << " loaded:\n" << r.err;
    }
  }
}

// The program itself needs only the C library: the libraries every run uses
// (the C++ runtime, fmt, simdjson, libsodium) are linked in, so that start-up
// has almost nothing to bind. Builds with the sanitizers need the shared C++
// runtime and are left out.
TEST(Startup, TheProgramNeedsOnlyTheCLibrary) {
#if defined(BUDGORA_SANITIZED)
  GTEST_SKIP() << "the sanitizers' runtimes are shared libraries";
#elif defined(BUDGORA_SHARED_DEPS)
  GTEST_SKIP() << "fmt's and simdjson's sources were not fetched: they are linked shared";
#else
  auto r = runTraced({"version"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(loaded(r.err), (std::set<std::string>{"libc.so.6", "libm.so.6"})) << r.err;
#endif
}

TEST(Startup, TheNetworkLibraryIsOpenedOnFirstUse) {
  // Not signed in: the run reads the API URL and the store, and stops before
  // sending anything.
  auto r = runTraced({"whoami"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.err.find("file=libcurl.so.4 [0];  dynamically loaded by"), std::string::npos)
      << r.err;
}

// Only installing an update reads an archive: no other command, not even one
// that reaches the network, loads libarchive or what it pulls in.
TEST(Startup, NoCommandButAnInstallationLoadsTheArchiveLibrary) {
  const std::vector<std::string> runs[] = {{"version"}, {"--help"}, {"whoami"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(testing::PrintToString(args));
    auto r = runTraced(args);
    ASSERT_NE(r.err.find("file=libc.so.6"), std::string::npos) << r.err;
    for (const char* lib : {"libarchive", "libxml2", "libicuuc", "liblzma"})
      EXPECT_EQ(r.err.find(lib), std::string::npos) << lib << " loaded:\n" << r.err;
  }
}
