// Injected faults: which one a request meets, and the answer it gives.
#pragma once

#include "sandbox/http/reply.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox {

// The canned answer of a fault with a status (Content-Type defaults to JSON
// when there is a body).
Reply faultReply(const std::shared_ptr<const Fault>& fault);
// Whether a fault without a status changes the usual answer (cut or paced).
bool shapesReply(const Fault& fault);
// The usual answer with the fault's cut or pace applied (a JSON answer is
// written out as text first).
void shapeReply(Reply& r, const Fault& fault);

}  // namespace budgora::sandbox
