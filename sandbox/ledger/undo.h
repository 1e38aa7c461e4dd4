// Undoing one change batch, for the history's undo and for the writes that
// undo their own batch (a confirmed statement import).
#pragma once

#include <optional>
#include <string>

#include "sandbox/http/reply.h"

namespace budgora::sandbox {

struct State;

// Puts back every change of the batch `id`, newest first, and marks it undone;
// nothing changes and the answer is the refusal (404 unknown, 409 already
// undone or changed again later) when it cannot be undone whole.
std::optional<Reply> undoBatch(State& st, const std::string& id);

}  // namespace budgora::sandbox
