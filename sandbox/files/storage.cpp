// The storage origin: the signed addresses the documents API hands out, on
// the same server but outside /api/v1 (no bearer token: the signature is the
// permission). An upload must come with exactly the method, address and
// headers it was given, and bring the announced bytes.
#include <charconv>

#include "sandbox/crypto.h"
#include "sandbox/files/files.h"
#include "sandbox/http/router.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

Reply refused(int status, std::string message) {
  return apiError(status, "STORAGE", std::move(message));
}

// Refuses an address that was not signed for this method, path and bound
// values, or whose time is up.
std::optional<Reply> checkSigned(Call& c, const std::string& method, const std::string& bound) {
  const std::string expires = first(c.query, "X-Expires"), sig = first(c.query, "X-Signature");
  if (!sameSecret(sig, storageSignature(c.st, method, c.req.path, expires, bound)))
    return refused(403, "the signature does not match this request");
  int64_t at = 0;
  std::from_chars(expires.data(), expires.data() + expires.size(), at);
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(c.st.now().time_since_epoch()).count();
  if (now > at) return refused(403, "the address has expired; ask for a new one");
  if (c.req.has_header("Authorization"))
    return refused(400, "storage takes no Authorization header; the address is the permission");
  return std::nullopt;
}

Reply put(Call& c) {
  Document* d = findDocument(c.st, c.captures.at(0));
  if (!d) return refused(404, "no upload is waiting at this address");
  if (auto no = checkSigned(c, "PUT", d->contentType + "\n" + d->sha256)) return std::move(*no);
  for (const auto& [name, want] :
       {std::pair<std::string, std::string>{"Content-Type", d->contentType},
        {"X-Content-Sha256", d->sha256}})
    if (c.req.get_header_value(name) != want)
      return refused(403, "the " + name + " header is not the one this address was signed with");
  if (d->bytes) return refused(409, "this file was uploaded already");
  const std::string& body = c.req.body;
  if (int64_t(body.size()) != d->size)
    return refused(400, "the upload has " + std::to_string(body.size()) + " bytes; " +
                            std::to_string(d->size) + " were announced");
  if (sha256hex(body) != d->sha256)
    return refused(400, "the upload's SHA-256 is not the one announced");
  auto& kept = c.st.documents.blobs[d->sha256];
  auto bytes = kept.lock();
  if (!bytes) {
    bytes = std::make_shared<const std::string>(body);
    kept = bytes;
  }
  d->bytes = std::move(bytes);
  d->status = "uploaded";
  return TextReply{200, "", "", {{"ETag", "\"" + d->sha256 + "\""}}};
}

Reply get(Call& c) {
  Document* d = findDocument(c.st, c.captures.at(0));
  if (!d || !d->bytes) return refused(404, "no file at this address");
  const std::string disposition = first(c.query, "disposition");
  if (auto no = checkSigned(c, "GET", disposition)) return std::move(*no);
  std::string name;
  for (char ch : d->filename) name += ch == '"' || ch == '\\' || ch < 0x20 ? '_' : ch;
  TextReply r;
  r.contentType = d->contentType;
  r.headers = {{"Content-Disposition", disposition + "; filename=\"" + name + "\""},
               {"ETag", "\"" + d->sha256 + "\""}};
  r.shared = d->bytes;
  return r;
}

}  // namespace

void addStorageRoutes(Router& r) {
  r.add("PUT", "/storage/upload/{id}", put);
  r.add("GET", "/storage/files/{id}", get);
}

}  // namespace budgora::sandbox
