// The documents API: announce (with de-duplication by SHA-256 and the
// limits), complete, read, list and search, the status, texts, download
// addresses and delete. The bytes themselves travel to and from the storage
// origin (storage.cpp), never through these routes.
#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "sandbox/crypto.h"
#include "sandbox/files/files.h"
#include "sandbox/http/paging.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

constexpr std::string_view kCursorSalt = "documents";
// The refusal in texts() spells this number out, so the two must change together.
constexpr size_t kMaxTextIds = 50;
// A texts answer carries at most this many; the rest are named in "remaining".
constexpr size_t kTextsPerAnswer = 20;

// Folds ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact but an
// accented capital does not match its small form.
std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "Scan.JPEG" gives "jpg". "notes" and "notes." give "", which is not a listed format, so
// announce() answers 415 for them.
std::string formatOf(const std::string& filename) {
  const size_t dot = filename.rfind('.');
  if (dot == std::string::npos || dot + 1 == filename.size()) return "";
  std::string ext = folded(filename.substr(dot + 1));
  return ext == "jpeg" ? "jpg" : ext;
}

// Capitals are refused because storage compares the announced digest as text with the lower-case
// output of sha256hex.
bool isHex64(const std::string& s) {
  return s.size() == 64 && std::ranges::all_of(s, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Whole seconds since the clock's epoch, as decimal text. The same text is signed and put in the
// address, and storage parses it back to compare with its own clock.
std::string expiresAt(const State& st) {
  const auto at = st.now() + std::chrono::seconds(st.documents.settings.urlLifetimeSeconds);
  return std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

// A storage address, absolute or (when the settings say so) a path.
std::string storageURL(const Call& c, const std::string& method, const std::string& path,
                       const std::string& bound, const std::string& extraQuery) {
  // Taken once, so the address and the signature carry the same expiry. The signature covers the
  // path without c.base, so it is the same for relative and absolute addresses. `bound` must be
  // exactly what storage rebuilds from the request; extraQuery is not signed by itself.
  const std::string expires = expiresAt(c.st);
  std::string url = path + "?" + extraQuery + (extraQuery.empty() ? "" : "&") +
                    "X-Expires=" + expires +
                    "&X-Signature=" + storageSignature(c.st, method, path, expires, bound);
  return c.st.documents.settings.relativeURLs ? url : c.base + url;
}

Reply documentReply(int status, const State& st, const Document& d) {
  jsonx::Object doc;
  doc.append("document", documentJSON(st, d));
  return json(status, std::move(doc));
}

// Returns nullptr exactly when it has filled `missing`, so callers may dereference `missing` only
// in that case.
Document* documentOf(Call& c, std::optional<Reply>& missing) {
  Document* d = findDocument(c.st, c.captures.at(0));
  if (!d) missing = notFoundReply("document", c.captures.at(0));
  return d;
}

// A stored document with the same bytes, or nullptr.
const Document* sameBytes(const State& st, const std::string& sha) {
  // A document that is announced but not uploaded does not count, so two early announcements of
  // the same bytes both get an id; storage then shares the bytes between them. A failed document
  // does not count either, so its file can be announced again.
  for (const Document& d : st.documents.items)
    if (d.sha256 == sha && d.bytes && d.status != "failed") return &d;
  return nullptr;
}

Reply announce(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Documents& docs = c.st.documents;
  const std::string name = textOf(*body, "filename"), sha = textOf(*body, "sha256");
  const std::string source = body->contains("source") ? textOf(*body, "source") : "storage";
  const auto size = intOf(*body, "size");
  if (blankText(name) || name.size() > 255 || name.find('/') != std::string::npos)
    return invalidReply(invalidMember("filename", "must be a file name of 1-255 bytes"));
  if (!size || *size < 0) return invalidReply(invalidMember("size", "must be a whole number"));
  if (!isHex64(sha))
    return invalidReply(invalidMember("sha256", "must be 64 lower-case hexadecimal digits"));
  if (source != "storage" && source != "chat")
    return invalidReply(invalidMember("source", "must be \"storage\" or \"chat\""));
  const std::string format = formatOf(name);
  if (std::ranges::find(documentFormats(), format) == documentFormats().end())
    return apiError(415, "UNSUPPORTED_FORMAT",
                    fmt::format("{}: only {} files can be stored", shownText(name),
                                fmt::join(documentFormats(), ", ")));
  if (*size > docs.settings.maxFileBytes)
    return apiError(413, "TOO_LARGE",
                    fmt::format("{} is larger than the limit of {} bytes", shownText(name),
                                docs.settings.maxFileBytes));
  // Looked up before the quota: known bytes cost no upload and are answered even when the day's
  // limit is spent. The answer shows the existing document under its own filename, with no upload
  // address.
  if (const Document* known = sameBytes(c.st, sha)) {
    jsonx::Object doc;
    doc.append("document", documentJSON(c.st, *known));
    doc.append("duplicate", true);
    return json(200, std::move(doc));
  }
  // A day's first announcement creates its counter at 0. With a limit of 2, announcements that
  // find 0 and 1 pass and the third gets 429. The count goes up here, not when the bytes arrive,
  // and deleting a document does not lower it.
  int& today = docs.uploadsByDay[calendar::dayOf(c.st.nowMs())];
  if (today >= docs.settings.uploadsPerDay)
    return apiError(429, "QUOTA",
                    fmt::format("the limit of {} uploads a day is reached; try again tomorrow",
                                docs.settings.uploadsPerDay));
  ++today;
  Document d;
  do d.id = newUUID();
  while (findDocument(c.st, d.id));
  d.filename = name;
  d.contentType = textOf(*body, "contentType");
  // The default must be set before signing, since storage expects the Content-Type header to equal
  // this stored value.
  if (d.contentType.empty()) d.contentType = "application/octet-stream";
  d.format = format;
  d.sha256 = sha;
  d.source = source;
  d.size = *size;
  d.createdAt = c.st.ledger.stamp(c.st.nowMs());
  const std::string path = "/storage/upload/" + d.id;
  jsonx::Object headers;
  headers.set("Content-Type", d.contentType);
  headers.set("X-Content-Sha256", d.sha256);
  jsonx::Object upload;
  // The type, a newline and the digest, in the order the storage side joins them again to check
  // the signature.
  upload.set("url", storageURL(c, "PUT", path, d.contentType + "\n" + d.sha256, ""));
  upload.set("method", "PUT");
  upload.set("headers", std::move(headers));
  jsonx::Object doc;
  doc.append("document", documentJSON(c.st, d));
  doc.append("duplicate", false);
  doc.append("upload", std::move(upload));
  // Moved in last, because the answer above is built from d. Growing the vector can invalidate
  // pointers to other documents, `known` among them.
  docs.items.push_back(std::move(d));
  return json(201, std::move(doc));
}

Reply complete(Call& c) {
  std::optional<Reply> missing;
  Document* d = documentOf(c, missing);
  if (!d) return std::move(*missing);
  if (!d->bytes)
    return apiError(409, "CONFLICT", "the file of " + d->id + " was not uploaded to storage");
  // Only a document fresh from storage starts processing. Repeating the call later just answers
  // the present state: it neither restarts processing nor uses up a poll.
  if (d->status == "uploaded") {
    d->status = "processing";
    d->pollsLeft = c.st.documents.settings.processingPolls;
    if (d->pollsLeft <= 0) advance(c.st, *d);
  }
  return documentReply(200, c.st, *d);
}

Reply show(Call& c) {
  std::optional<Reply> missing;
  Document* d = documentOf(c, missing);
  if (!d) return std::move(*missing);
  // Reading drives the processing. With processingPolls at 2, the first read still answers
  // "processing" and the second answers "ready" or "failed". Listing does not count as a read.
  advance(c.st, *d);
  return documentReply(200, c.st, *d);
}

Reply remove(Call& c) {
  std::optional<Reply> missing;
  if (!documentOf(c, missing)) return std::move(*missing);
  eraseDocument(c.st, c.captures.at(0));
  jsonx::Object doc;
  doc.append("ok", true);
  return json(200, std::move(doc));
}

// Expects `words` and `formats` already folded, as searchOf prepares them. An empty member sets no
// restriction.
struct Search {
  std::string words, from, to;
  std::vector<std::string> formats;

  bool keeps(const Document& d) const {
    // `words` is matched as one piece, so "march rent" needs that exact sequence. The newlines
    // between the fields stop a word from matching across the end of one and the start of the
    // next.
    if (!words.empty() &&
        folded(d.filename + "\n" + d.title + "\n" + d.issuer + "\n" + d.text).find(words) ==
            std::string::npos)
      return false;
    // Undated documents drop out once either bound is given; without this an empty date would pass
    // a search that has only `to`. Dates of the form YYYY-MM-DD sort as text, and both bounds are
    // inclusive.
    if ((!from.empty() || !to.empty()) && d.docDate.empty()) return false;
    if (!from.empty() && d.docDate < from) return false;
    if (!to.empty() && d.docDate > to) return false;
    return formats.empty() || std::ranges::find(formats, d.format) != formats.end();
  }
};

Result<Search> searchOf(const httplib::Params& q) {
  Search s{folded(first(q, "q")), first(q, "from"), first(q, "to"), {}};
  for (const char* key : {"from", "to"})
    if (std::string day = first(q, key); !day.empty() && !calendar::isDate(day))
      return fail(fmt::format("{} must be a real day YYYY-MM-DD", key));
  std::string list = first(q, "formats");
  // "pdf,,JPEG" is cut at 3, 4 and the end (9), giving "pdf", an empty piece that is skipped, and
  // "jpg". A format that is not supported is no error; it just matches no document.
  for (size_t start = 0; start < list.size();) {
    size_t comma = std::min(list.find(',', start), list.size());
    std::string f = folded(list.substr(start, comma - start));
    if (f == "jpeg") f = "jpg";
    if (!f.empty()) s.formats.push_back(f);
    start = comma + 1;
  }
  return s;
}

Reply list(Call& c) {
  auto search = searchOf(c.query);
  if (!search) return invalidReply(search.error());
  std::vector<const Document*> all;
  for (const Document& d : c.st.documents.items)
    if (d.status != "uploading" && search->keeps(d)) all.push_back(&d);
  // Newest first. Ids are unique, so they settle equal times and the order stays the same from one
  // page request to the next.
  std::ranges::sort(all, [](const Document* a, const Document* b) {
    return std::tie(a->createdAt, a->id) > std::tie(b->createdAt, b->id);
  });
  return pageReply(c.query, kCursorSalt, 100, all,
                   [&](const Document& d) { return documentJSON(c.st, d); });
}

Reply status(Call& c) {
  const Documents& docs = c.st.documents;
  int64_t count = 0, stored = 0, total = 0;
  for (const Document& d : docs.items) {
    // Left out as in list(), so the count agrees with an unfiltered listing. Documents not yet
    // processed, or failed, add to the total size but 0 to the stored size.
    if (d.status == "uploading") continue;
    ++count;
    stored += d.storedSize;
    total += d.size;
  }
  jsonx::Array formats;
  for (const auto& f : documentFormats()) formats.emplace_back(f);
  jsonx::Object limits;
  limits.set("formats", std::move(formats));
  limits.set("maxFileBytes", docs.settings.maxFileBytes);
  limits.set("uploadsPerDay", int64_t(docs.settings.uploadsPerDay));
  // Uses find because reading the status must not create a counter; a day without announcements
  // shows 0.
  auto today = docs.uploadsByDay.find(calendar::dayOf(c.st.nowMs()));
  jsonx::Object doc;
  doc.append("count", count);
  doc.append("storedSize", stored);
  doc.append("totalSize", total);
  doc.append("uploadsToday", int64_t(today == docs.uploadsByDay.end() ? 0 : today->second));
  doc.append("limits", std::move(limits));
  return json(200, std::move(doc));
}

Reply texts(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  const jsonx::Value* ids = body->find("ids");
  const jsonx::Array* list = ids ? ids->asArray() : nullptr;
  if (!list || list->empty() || list->size() > kMaxTextIds)
    return invalidReply(invalidMember("ids", "must be a list of 1-50 document ids"));
  jsonx::Array items, remaining, missing;
  for (const jsonx::Value& v : *list) {
    const std::string* id = v.asString();
    if (!id) return invalidReply(invalidMember("ids", "must hold texts"));
    Document* d = findDocument(c.st, *id);
    // "missing" covers unknown ids as well as documents whose text is pending or failed. Asking
    // here does not advance processing.
    if (!d || d->textStatus != "ready") {
      missing.emplace_back(*id);
    } else if (items.size() < kTextsPerAnswer) {
      jsonx::Object o;
      o.set("id", d->id);
      o.set("filename", d->filename);
      o.set("text", d->text);
      items.emplace_back(std::move(o));
    } else {
      // With 25 ready ids, 20 texts are answered and 5 ids land here for the caller to ask again.
      // A repeated id takes a place each time.
      remaining.emplace_back(*id);
    }
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("remaining", std::move(remaining));
  doc.append("missing", std::move(missing));
  return json(200, std::move(doc));
}

Reply download(Call& c) {
  std::optional<Reply> missing;
  Document* d = documentOf(c, missing);
  if (!d) return std::move(*missing);
  std::string disposition = first(c.query, "disposition");
  if (disposition.empty()) disposition = "attachment";
  // Checked before it enters the address: both permitted words need no escaping in a query.
  if (disposition != "attachment" && disposition != "inline")
    return invalidReply(Err("disposition must be \"attachment\" or \"inline\""));
  // Needs the bytes, not finished processing, so a file can be fetched while it is processing or
  // after that failed.
  if (!d->bytes) return apiError(409, "CONFLICT", "the file of " + d->id + " is not stored yet");
  const std::string path = "/storage/files/" + d->id;
  jsonx::Object doc;
  doc.append("url", storageURL(c, "GET", path, disposition, "disposition=" + disposition));
  doc.append("filename", d->filename);
  doc.append("contentType", d->contentType);
  doc.append("expiresAt", calendar::formatInstant(
                              c.st.nowMs() + 1000 * c.st.documents.settings.urlLifetimeSeconds));
  return json(200, std::move(doc));
}

}  // namespace

// Each instance signs with its own secret, so addresses from an earlier run stop working.
// cryptoInit must have run before one is constructed.
Documents::Documents() : secret(randomToken()) {}

void addDocumentRoutes(Router& r) {
  r.add("GET", "/api/v1/documents", list);
  r.add("POST", "/api/v1/documents", announce);
  r.add("GET", "/api/v1/documents/status", status);
  r.add("POST", "/api/v1/documents/texts", texts);
  r.add("GET", "/api/v1/documents/{id}", show);
  r.add("DELETE", "/api/v1/documents/{id}", remove);
  r.add("POST", "/api/v1/documents/{id}/complete", complete);
  r.add("GET", "/api/v1/documents/{id}/download", download);
}

}  // namespace budgora::sandbox
