// The history group's printer: the change batches, newest first.
#pragma once

#include "cmd/kit/kit.h"

namespace budgora::cmd::history {

void printHistory(const app& a, const jsonx::Value& page);

}  // namespace budgora::cmd::history
