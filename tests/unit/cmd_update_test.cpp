// When `update` has nothing to install, and the log line stamp.
#include <gtest/gtest.h>

#include "cmd/update/update.h"

namespace budgora::cmd {
namespace {

TEST(UpdateCmd, UpToDate) {
  struct Case {
    const char* latest;
    const char* running;
    bool upToDate;
  };
  const Case cases[] = {
      {"1.4.0", "1.4.0", true},         {"1.5.0", "1.4.0", false},
      {"1.4.2", "1.5.0", false},  // withdrawn release: roll back
      {"1.4.2", "1.5.0-rc.1", true},    {"1.5.0", "1.5.0-rc.1", false},
      {"1.4.0", "1.4.0+build.5", true}, {"1.3.0", "1.4.0+build.5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.latest) + " vs " + c.running);
    EXPECT_EQ(update_cmd::upToDate(update::Parse(c.latest), update::Parse(c.running)), c.upToDate);
  }
}

TEST(UpdateCmd, LogStamp) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(update_cmd::logStamp(std::chrono::system_clock::from_time_t(1796325275)),
            "2026/12/03 19:14:35 ");
}

}  // namespace
}  // namespace budgora::cmd
