/*
 * Fills a table of libarchive function pointers by symbol name and hands callers a pointer to it.
 * The table is a function-local static, so all callers share it, and load is the callback it uses
 * to bind the names. A failed load becomes a failure record that names the library to install.
 */
#include "update/archive_api.h"

#include <string>

#include "core/library.h"
#include "output/output.h"

namespace budgora::update::detail {

namespace {

// The compiler cannot check a name against its field's type, so each string must name the very
// function the field was declared from.
void load(Library& lib, ArchiveApi& a) {
  lib.bind(a.readNew, "archive_read_new");
  lib.bind(a.readFree, "archive_read_free");
  lib.bind(a.supportFilterGzip, "archive_read_support_filter_gzip");
  lib.bind(a.supportFormatTar, "archive_read_support_format_tar");
  lib.bind(a.supportFormatGnutar, "archive_read_support_format_gnutar");
  lib.bind(a.supportFormatZip, "archive_read_support_format_zip");
  lib.bind(a.openFilename, "archive_read_open_filename");
  lib.bind(a.nextHeader, "archive_read_next_header");
  lib.bind(a.readData, "archive_read_data");
  lib.bind(a.errorString, "archive_error_string");
  lib.bind(a.entryPathname, "archive_entry_pathname");
  lib.bind(a.entryFiletype, "archive_entry_filetype");
  lib.bind(a.entryHardlink, "archive_entry_hardlink");
  lib.bind(a.entrySymlink, "archive_entry_symlink");
  lib.bind(a.entrySize, "archive_entry_size");
  lib.bind(a.entrySizeIsSet, "archive_entry_size_is_set");
}

}  // namespace

Result<const ArchiveApi*> libarchive() {
  // Never closed: the reader inside a Program handed out outlives any call.
  static LazyApi<ArchiveApi> table(kArchiveLibrary, load);
  auto api = table.get();
  if (!api)
    return fail(output::failure(output::Exit::Failed,
                                "the archive library is unavailable: " + api.error().message(),
                                std::string("install ") + kArchiveLibrary));
  return *api;
}

}  // namespace budgora::update::detail
