/*
 * Picks a content type from the extension of a file name. contentTypeOf looks in its own upload
 * list first, then in the table passed to it, and falls back to application/octet-stream. The
 * shorter overload passes systemMimeTypes, which fills its table from /etc/mime.types and a
 * built-in list. Table keys and the extension looked up are both lower case with a leading dot, so
 * ASCII case does not matter.
 */
#include "format/mime.h"

#include <fstream>
#include <sstream>

#include "core/text.h"

namespace budgora::cmd {
// ---- Content types ----

MimeTable parseMimeTypes(std::string_view text) {
  MimeTable out;
  std::istringstream in{std::string(text)};
  for (std::string row; std::getline(in, row);) {
    std::string_view r = row;
    r = r.substr(0, r.find('#'));
    std::vector<std::string_view> f = fields(r);
    if (f.size() < 2) continue;
    std::string type(trimSpace(f[0].substr(0, f[0].find(';'))));
    if (type.empty()) continue;
    for (size_t i = 1; i < f.size(); ++i) {
      std::string ext = asciiLower(f[i]);
      // The dot makes the key match what contentTypeOf cuts from a path: "PDF" is stored as
      // ".pdf".
      if (!ext.starts_with('.')) ext.insert(0, ".");
      out.emplace(std::move(ext), type);  // keeps the first mention
    }
  }
  return out;
}

const MimeTable& systemMimeTypes() {
  // Built once, on the first call; a later change of the file is not seen by the running process.
  static const MimeTable table = [] {
    MimeTable t;
    if (std::ifstream f("/etc/mime.types", std::ios::binary); f) {
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      t = parseMimeTypes(text);
    }
    // Common types for systems without a mime.types file; the file wins.
    static constexpr std::pair<const char*, const char*> kCommon[] = {
        {".txt", "text/plain"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".xml", "text/xml"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".zip", "application/zip"},
        {".gz", "application/gzip"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {".ofx", "application/x-ofx"},
    };
    // emplace does not replace a key that is already there, so entries read from the file stay.
    for (const auto& [ext, type] : kCommon) t.emplace(ext, type);
    return t;
  }();
  return table;
}

std::string contentTypeOf(std::string_view path, const MimeTable& platform) {
  // The directory is cut off first, so a dot in it does not count: "v1.2/readme" has no extension.
  // Only the last dot of the name counts, so "a.tar.gz" is looked up as ".gz".
  size_t sep = path.find_last_of("/\\");
  std::string_view base = sep == std::string_view::npos ? path : path.substr(sep + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext = asciiLower(base.substr(dot));
  static constexpr std::pair<std::string_view, std::string_view> kUploads[] = {
      {".pdf", "application/pdf"},
      {".csv", "text/csv"},
      {".json", "application/json"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".png", "image/png"},
      {".heic", "image/heic"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".xls", "application/vnd.ms-excel"},
      {".webp", "image/webp"},
  };
  for (const auto& [e, type] : kUploads)
    if (e == ext) return std::string(type);
  if (auto it = platform.find(ext); it != platform.end()) return it->second;
  return "application/octet-stream";
}

std::string contentTypeOf(std::string_view path) { return contentTypeOf(path, systemMimeTypes()); }

}  // namespace budgora::cmd
