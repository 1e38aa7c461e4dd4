// The history group's printer: the change batches, newest first.
#pragma once

#include "cmd/kit/group.h"

namespace budgora::cmd::history {

void printHistory(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l);
// The route that undoes one change batch (POST); a usage error of `c` for an
// id that is not one path segment.
Result<std::string> undoPath(const Command& c, std::string_view id);

}  // namespace budgora::cmd::history
