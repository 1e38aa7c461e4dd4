// The budget group's pieces: the flags of `budget set` and the body they
// make (pure, but for resolving the category names).
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::budget {

struct setFlags {
  std::string total, business;
  std::vector<std::string> categories;  // "name=amount", one per --category
};

// The usage errors in their order, the names resolved with `resolve`; one
// bad entry stops the whole body.
Result<jsonx::Object> setBody(const Command& c, const setFlags& f,
                              const std::function<Result<std::string>(std::string_view)>& resolve);

}  // namespace budgora::cmd::budget
