// Alone in its object file: see kArchiveLibrary.
#include "update/archive_api.h"

namespace budgora::update::detail {
const char* const kArchiveLibrary = "libarchive.so.13";
}
