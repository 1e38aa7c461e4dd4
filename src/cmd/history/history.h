// The history group's printer: the change batches, newest first.
#pragma once

#include "cmd/kit/group.h"

namespace budgora::cmd::history {

void printHistory(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l);

}  // namespace budgora::cmd::history
