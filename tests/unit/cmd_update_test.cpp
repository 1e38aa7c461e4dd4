// When `update` has nothing to install, what it says, and the log line stamp.
#include <gtest/gtest.h>

#include <sstream>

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
    // The latest version is the first argument and the running one the second; the rule treats the
    // two sides differently, so their order matters.
    EXPECT_EQ(update_cmd::upToDate(update::Parse(c.latest), update::Parse(c.running)), c.upToDate);
  }
}

TEST(UpdateCmd, LogStamp) {
  // Pins the zone so the expected text does not depend on the machine; tzset makes the C library
  // reread TZ.
  setenv("TZ", "UTC", 1);
  tzset();
  // 1796325275 is 20790 whole days plus 69275 seconds, which is 19:14:35. The trailing space
  // belongs to the stamp.
  EXPECT_EQ(update_cmd::logStamp(std::chrono::system_clock::from_time_t(1796325275)),
            "2026/12/03 19:14:35 ");
}

TEST(UpdateCmd, WhatItSaysPlainAndAsJSON) {
  enum class what { latest, available, installed, rolledBack };
  struct Case {
    what w;
    bool json;
    const char* text;
  } cases[] = {
      {what::latest, false, "budgora 1.4.0 is the latest version\n"},
      {what::available, false,
       "budgora 1.5.0 is available (installed: 1.4.0); run `budgora update` to install it\n"},
      {what::installed, false, "updated budgora 1.4.0 to 1.5.0 (/opt/b/budgora)\n"},
      {what::rolledBack, false, "updated budgora 1.4.0 to 1.5.0 (/opt/b/budgora)\n"},
      {what::latest, true,
       "{\n  \"latest\": \"1.5.0\",\n  \"updated\": false,\n  \"version\": \"1.4.0\"\n}\n"},
      {what::available, true,
       "{\n  \"latest\": \"1.5.0\",\n  \"updated\": false,\n  \"version\": \"1.4.0\"\n}\n"},
      {what::installed, true,
       "{\n  \"latest\": \"1.5.0\",\n  \"path\": \"/opt/b/budgora\",\n  \"updated\": true,\n"
       "  \"version\": \"1.4.0\"\n}\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::ostringstream sink;
    const ui::Term t = ui::NewWithColor(sink, false);
    // "The latest" is told of the running version; the document still names both.
    const update_cmd::said shown{.running = "1.4.0", .latest = "1.5.0", .json = k.json};
    // The rollback flag leaves the plain text as it is: installed and rolledBack expect the same
    // line. In JSON, only an install adds the path and sets updated to true.
    Result<> r = k.w == what::latest      ? update_cmd::sayLatest(t, shown)
                 : k.w == what::available ? update_cmd::sayAvailable(t, shown)
                                          : update_cmd::sayInstalled(t, shown, "/opt/b/budgora",
                                                                     k.w == what::rolledBack);
    ASSERT_TRUE(r);
    EXPECT_EQ(sink.str(), k.text);
  }
}

TEST(UpdateCmd, ARollBackSaysSoInColour) {
  // Both passes go from 1.5.0 to 1.4.2, so the "rolled back" wording must follow the flag, not a
  // comparison of the versions.
  for (bool older : {false, true}) {
    std::ostringstream sink;
    const ui::Term t = ui::NewWithColor(sink, true);
    ASSERT_TRUE(update_cmd::sayInstalled(t, {.running = "1.5.0", .latest = "1.4.2"}, "/p", older));
    EXPECT_NE(sink.str().find("Updated budgora "), std::string::npos) << sink.str();
    EXPECT_EQ(sink.str().find("rolled back") != std::string::npos, older) << sink.str();
  }
}

}  // namespace
}  // namespace budgora::cmd
