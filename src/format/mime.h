// Content types of files to upload, by extension.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace budgora::cmd {

// ---- Content types for uploads ----

// Extension (lower case, with its dot) to content type.
using MimeTable = std::map<std::string, std::string>;
// Reads a mime.types file: "type ext ext ..." lines, "#" comments; the first
// mention of an extension wins; parameters after ";" are dropped.
MimeTable parseMimeTypes(std::string_view text);
// The system's table (/etc/mime.types when present, then a few common types),
// read once.
const MimeTable& systemMimeTypes();
// The fixed upload types first, then `platform`, else application/octet-stream.
std::string contentTypeOf(std::string_view path, const MimeTable& platform);
std::string contentTypeOf(std::string_view path);

}  // namespace budgora::cmd
