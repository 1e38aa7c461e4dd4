// The files group's pieces: its flag records, the requests and transfers each
// command makes, and its pure printers.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"
#include "ui/progress.h"

namespace budgora::cmd::files {

inline const kit::resource kDocuments{.noun = "file",
                                      .path = "documents",
                                      .item = "document",
                                      .confirm = "Delete {} file(s) for good?"};

struct listFlags {
  std::string search, from, to, formats;
  // The documents route serves at most 100 a page.
  kit::pageFlags page{.limit = 50, .cursor = {}, .all = false, .most = 100};
};
void bindList(Command& c, listFlags& f);
// "--limit must be 1-100", then the path with the search's query.
Result<std::string> listPath(const Command& c, const listFlags& f);

// ---- Uploading (upload.cpp) ----

// The checks of every path before anything is sent: "%s is not a readable
// file" for one that is missing, a folder, a FIFO or cannot be opened.
Result<> checkPaths(const Command& c, const std::vector<std::string>& paths);
// The whole protocol for one file: hash, announce, storage, complete, wait.
// The answer that ends it (a duplicate's announcement, the completion, or
// the last read of the document).
Result<jsonx::Value> uploadDocument(const Context& ctx, const app& a, const std::string& path,
                                    const std::string& source, bool wait, ui::Progress& progress);
// "Stored bill.pdf · ready · id X", or "bill.pdf was already stored · ready · id X".
std::string storedLine(const std::string& path, const jsonx::Value& answer);

// ---- Downloading (download.cpp) ----

// The file name to save under: the base name of the service's name ("\" read
// as "/"), or the id when that is empty or begins with "." (or holds a NUL).
std::string saveName(std::string_view serviceName, std::string_view id);
// Where it goes: `out` (joined with the name when it is a folder), else the
// name here.
std::string targetPath(std::string_view out, std::string_view name);
// GET `url` (a path gets the service's base URL in front) through the plain
// client into `fd`; the byte count. `progress` learns the total and the bytes.
Result<int64_t> downloadTo(const Context& ctx, const app& a, const std::string& url, int fd,
                           ui::Progress* progress);

// ---- Printers (print.cpp) ----

void printList(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l);
void printDocument(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);
void printStatus(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
void printTexts(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);

}  // namespace budgora::cmd::files
