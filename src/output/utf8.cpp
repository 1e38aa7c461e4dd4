/*
 * Hands the whole text to simdjson's validator in one call.
 */
#include "output/utf8.h"

#include <simdjson.h>

namespace budgora::output::detail {

bool validUTF8(std::string_view s) { return simdjson::validate_utf8(s.data(), s.size()); }

}  // namespace budgora::output::detail
