// Injected faults: which one a request meets, and the answer it gives.
#pragma once

#include "sandbox/http/reply.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox {

// The canned answer of a fault with a status (Content-Type defaults to JSON
// when there is a body).
Reply faultReply(const std::shared_ptr<const Fault>& fault);

}  // namespace budgora::sandbox
