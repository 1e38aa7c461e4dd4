// Taking the program out of a release archive with libarchive: only a regular
// file at the top level counts, never a link, a device or a path that climbs.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "update/archive_api.h"
#include "update/release.h"

namespace budgora::update {
namespace {

using detail::ArchiveApi;

// Carries the function table because libarchive is reached only through ArchiveApi, so the table
// must outlive each ArchivePtr. unique_ptr skips the deleter for a null pointer, so a failed
// readNew never reaches readFree.
struct ArchiveFree {
  const ArchiveApi* la;
  void operator()(archive* a) const { la->readFree(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

std::string archiveError(const ArchiveApi& la, archive* a) {
  const char* e = la.errorString(a);
  return e ? e : "cannot read the archive";
}

// The name as a slash-separated path without empty and "." segments; empty
// when a segment is "..", so that no climbing path can ever match.
std::string cleaned(std::string_view name) {
  // "./budgora" becomes "budgora" and "bin//budgora" becomes "bin/budgora", while "bin/../budgora"
  // gives an empty string instead of being resolved.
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

// A tar hard link can carry the type of a regular file, so the type alone is not enough and both
// link fields must be unset as well.
bool regularFile(const ArchiveApi& la, archive_entry* e) {
  return la.entryFiletype(e) == AE_IFREG && !la.entryHardlink(e) && !la.entrySymlink(e);
}

// Owns the archive, which extract leaves positioned at the matched entry's data. left_ starts at
// the declared size and bounds what read hands out, so a caller never gets more than the size
// extract checked.
class ArchiveProgram : public Program {
 public:
  ArchiveProgram(ArchivePtr a, uint64_t size) : a_(std::move(a)), left_(size) {}
  Result<size_t> read(char* buf, size_t n) override {
    const ArchiveApi& la = *a_.get_deleter().la;
    if (left_ == 0) return 0;
    // The cast cannot lose bits, since left_ is smaller than n here.
    if (n > left_) n = static_cast<size_t>(left_);
    la_ssize_t got = la.readData(a_.get(), buf, n);
    if (got < 0) return fail(archiveError(la, a_.get()));
    left_ -= static_cast<uint64_t>(got);
    // Data that ends before the declared size counts as the end, and later calls return 0 without
    // touching the archive.
    if (got == 0) left_ = 0;
    return static_cast<size_t>(got);
  }

 private:
  ArchivePtr a_;
  uint64_t left_;
};

// Enables just the formats a release uses, zip or gzipped tar, so that libarchive does not try its
// other readers on the file.
Result<ArchivePtr> open(const ArchiveApi& la, const std::filesystem::path& file, bool zip) {
  ArchivePtr a(la.readNew(), ArchiveFree{&la});
  if (!a) return fail("cannot read the archive");
  if (zip) {
    la.supportFormatZip(a.get());
  } else {
    la.supportFilterGzip(a.get());
    la.supportFormatTar(a.get());
    la.supportFormatGnutar(a.get());
  }
  if (la.openFilename(a.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK)
    return fail(archiveError(la, a.get()));
  return a;
}

}  // namespace

Result<std::unique_ptr<Program>> extract(const std::filesystem::path& file, bool zip) {
  const std::string name = zip ? "budgora.exe" : "budgora";
  auto lib = TRY(detail::libarchive());
  const ArchiveApi& la = *lib;
  auto a = TRY(open(la, file, zip));
  archive_entry* e = nullptr;
  while (true) {
    int rc = la.nextHeader(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    // A warning still leaves a usable header, so only results below ARCHIVE_WARN end the search
    // with an error.
    if (rc < ARCHIVE_WARN) return fail(archiveError(la, a.get()));
    const char* path = la.entryPathname(e);
    // The whole cleaned path must match, so "docs/budgora" is passed over. The first entry that
    // fits wins and later ones are not looked at.
    if (!path || cleaned(path) != name || !regularFile(la, e)) continue;
    int64_t size = la.entrySize(e);
    // The size becomes the reader's limit, so an entry with an unset or negative size is refused
    // as well as one that is too large.
    if (!la.entrySizeIsSet(e) || size < 0 || static_cast<uint64_t>(size) > kMaxArchive)
      return fail(fmt::format("{} is larger than {} bytes", name, kMaxArchive));
    return std::make_unique<ArchiveProgram>(std::move(a), static_cast<uint64_t>(size));
  }
  return fail(fmt::format("no {} in the archive", name));
}

}  // namespace budgora::update
