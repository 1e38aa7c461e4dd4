// Takes the place of the definition in budgora_update (whose object file is
// then not linked in at all), so the loader is pointed at a library that does
// not exist: the one way to see the failure on a machine that has libarchive,
// and no setting a normal run could be given.
#include "update/archive_api.h"

namespace budgora::update::detail {
const char* const kArchiveLibrary = "libbudgora-absent-archive.so.13";
}
