// The ledger tests' sandbox with its clock set to noon UTC of a chosen day,
// so that "today", market prices and month ends are the same on every run.
#pragma once

#include <chrono>
#include <string>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {

class WealthTest : public LedgerTest {
 protected:
  // Moves the sandbox's clock to noon UTC of `day` (YYYY-MM-DD, before the
  // real today, so that the test's token stays valid).
  void pinDay(const std::string& day) {
    using namespace std::chrono;
    const year_month_day ymd{year(std::stoi(day.substr(0, 4))),
                             month(unsigned(std::stoi(day.substr(5, 2)))),
                             std::chrono::day(unsigned(std::stoi(day.substr(8, 2))))};
    const auto target = sys_days(ymd) + hours(12);
    const auto now = floor<seconds>(system_clock::now()) + sb->clockOffset();
    sb->advanceClock(duration_cast<seconds>(target - now));
  }
  void SetUp() override {
    LedgerTest::SetUp();
    if (sb) pinDay("2026-03-11");  // a Wednesday
  }
  std::string batchOf(const Answer& a) { return jsonx::Str(a.doc, "batchId"); }
  Answer undo(const std::string& batch) { return post("/api/v1/changes/" + batch + "/undo", ""); }
};

}  // namespace budgora::sandbox::testing
