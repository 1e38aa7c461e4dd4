// What a run loads: commands that never reach the network start without
// libcurl and without the sign-in server's libraries; the first command that
// does reach for the network opens libcurl then. The dynamic loader's own
// report (LD_DEBUG=files, on standard error) says which files were loaded.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using namespace budgora;

namespace {

e2e::Outcome runTraced(const std::vector<std::string>& args) {
  e2e::Options o;
  o.env = {"LD_DEBUG=files"};
  return e2e::run(args, o);
}

}  // namespace

TEST(Startup, CommandsWithoutTheNetworkLoadNoNetworkLibrary) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"version"}, 0},
      {{"version", "--json"}, 0},
      {{"--help"}, 0},
      {{"help", "expenses"}, 0},
      {{"completion", "bash"}, 0},
      {{"nosuch"}, 2},
      {{"expenses", "list", "--limit", "x"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = runTraced(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    // The report is there at all, so that its silence below means something.
    EXPECT_NE(r.err.find("file=libstdc++.so.6"), std::string::npos) << r.err;
    for (const char* lib : {"libcurl", "libcpp-httplib", "libbudgora-loopback", "libssl"})
      EXPECT_EQ(r.err.find(lib), std::string::npos) << lib << " loaded:\n" << r.err;
  }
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
    EXPECT_NE(r.err.find("file=libstdc++.so.6"), std::string::npos) << r.err;
    for (const char* lib : {"libarchive", "libxml2", "libicuuc", "liblzma"})
      EXPECT_EQ(r.err.find(lib), std::string::npos) << lib << " loaded:\n" << r.err;
  }
}
