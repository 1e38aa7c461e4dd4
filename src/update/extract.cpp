// Taking the program out of a release archive with libarchive: only a regular
// file at the top level counts, never a link, a device or a path that climbs.
#include <archive.h>
#include <archive_entry.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "update/release.h"

namespace budgora::update {
namespace {

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

std::string archiveError(archive* a) {
  const char* e = archive_error_string(a);
  return e ? e : "cannot read the archive";
}

// The name as a slash-separated path without empty and "." segments; empty
// when a segment is "..", so that no climbing path can ever match.
std::string cleaned(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view seg = name.substr(pos, slash - pos);
    pos = slash + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") return "";
    parts.push_back(seg);
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + std::string(parts[i]);
  return out;
}

bool regularFile(archive_entry* e) {
  return archive_entry_filetype(e) == AE_IFREG && !archive_entry_hardlink(e) &&
         !archive_entry_symlink(e);
}

class ArchiveProgram : public Program {
 public:
  ArchiveProgram(ArchivePtr a, uint64_t size) : a_(std::move(a)), left_(size) {}
  Result<size_t> read(char* buf, size_t n) override {
    if (left_ == 0) return 0;
    if (n > left_) n = static_cast<size_t>(left_);
    la_ssize_t got = archive_read_data(a_.get(), buf, n);
    if (got < 0) return fail(archiveError(a_.get()));
    left_ -= static_cast<uint64_t>(got);
    if (got == 0) left_ = 0;
    return static_cast<size_t>(got);
  }

 private:
  ArchivePtr a_;
  uint64_t left_;
};

Result<ArchivePtr> open(const std::filesystem::path& file, bool zip) {
  ArchivePtr a(archive_read_new());
  if (!a) return fail("cannot read the archive");
  if (zip) {
    archive_read_support_format_zip(a.get());
  } else {
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
  }
  if (archive_read_open_filename(a.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK)
    return fail(archiveError(a.get()));
  return a;
}

}  // namespace

Result<std::unique_ptr<Program>> extract(const std::filesystem::path& file, bool zip) {
  const std::string name = zip ? "budgora.exe" : "budgora";
  auto a = open(file, zip);
  if (!a) return fail(a.error());
  archive_entry* e = nullptr;
  while (true) {
    int rc = archive_read_next_header(a->get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return fail(archiveError(a->get()));
    const char* path = archive_entry_pathname(e);
    if (!path || cleaned(path) != name || !regularFile(e)) continue;
    int64_t size = archive_entry_size(e);
    if (!archive_entry_size_is_set(e) || size < 0 || static_cast<uint64_t>(size) > kMaxArchive)
      return fail(fmt::format("{} is larger than {} bytes", name, kMaxArchive));
    return std::make_unique<ArchiveProgram>(std::move(*a), static_cast<uint64_t>(size));
  }
  return fail(fmt::format("no {} in the archive", name));
}

}  // namespace budgora::update
