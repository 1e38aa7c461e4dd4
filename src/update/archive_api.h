// libarchive, opened on first use: only installing an update reads an
// archive, so every other command starts without libarchive and the
// compression, XML and Unicode libraries it pulls in. The libarchive headers
// are still used for types and constants; every call goes through this table.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "core/err.h"

namespace budgora::update::detail {

// The soname opened. Defined alone in archive_library.cpp, so that a test
// program that defines it first points the loader at a missing library.
extern const char* const kArchiveLibrary;

struct ArchiveApi {
  decltype(&archive_read_new) readNew = nullptr;
  decltype(&archive_read_free) readFree = nullptr;
  decltype(&archive_read_support_filter_gzip) supportFilterGzip = nullptr;
  decltype(&archive_read_support_format_tar) supportFormatTar = nullptr;
  decltype(&archive_read_support_format_gnutar) supportFormatGnutar = nullptr;
  decltype(&archive_read_support_format_zip) supportFormatZip = nullptr;
  decltype(&archive_read_open_filename) openFilename = nullptr;
  decltype(&archive_read_next_header) nextHeader = nullptr;
  decltype(&archive_read_data) readData = nullptr;
  decltype(&archive_error_string) errorString = nullptr;
  decltype(&archive_entry_pathname) entryPathname = nullptr;
  decltype(&archive_entry_filetype) entryFiletype = nullptr;
  decltype(&archive_entry_hardlink) entryHardlink = nullptr;
  decltype(&archive_entry_symlink) entrySymlink = nullptr;
  decltype(&archive_entry_size) entrySize = nullptr;
  decltype(&archive_entry_size_is_set) entrySizeIsSet = nullptr;
};

// The table, loaded once (safe from any thread); the same failure on every
// call when the library or one of its functions is missing. No release can
// help, so it carries its own record (exit 1, "install ...") rather than
// becoming one more refused update.
Result<const ArchiveApi*> libarchive();

}  // namespace budgora::update::detail
