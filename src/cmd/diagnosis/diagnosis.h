// The timeline, projection and alerts commands: three read-only views the
// service computes. The flag records, the checks and the path each makes (pure
// functions of the flags, testable without a server).
#pragma once

#include <string>

#include "cmd/kit/group.h"

namespace budgora::cmd::diagnosis {

struct timelineFlags {
  int months = 12;
  std::string month, basis;
};
void bindTimeline(Command& c, timelineFlags& f);
// The checks in their order, then "timeline?basis=…&month=…&months=…".
Result<std::string> timelinePath(const Command& c, const timelineFlags& f);

struct projectionFlags {
  int months = 12;
  std::string basis, income, spending, start;
};
void bindProjection(Command& c, projectionFlags& f);
Result<std::string> projectionPath(const Command& c, const projectionFlags& f);

// The alerts, or the note that there are none.
void printAlerts(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::diagnosis
