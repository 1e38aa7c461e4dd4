// The user's stored documents: announced with their size and SHA-256, sent
// straight to the storage origin on the same server through signed URLs,
// completed, processed into a text version, listed, searched, read and
// downloaded. The same bytes are kept once. Everything lives in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jsonx/jsonx.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox {

struct State;
class Router;

struct Document {
  std::string id;
  std::string filename;
  std::string contentType;
  std::string format;  // "pdf", "csv", "jpg", ...
  std::string sha256;  // lower-case hex, as announced
  std::string source;  // "storage" or "chat"
  int64_t size = 0;
  int64_t createdAt = 0;
  // "uploading" until storage has the bytes, "uploaded", then "processing",
  // then "ready" or "failed".
  std::string status = "uploading";
  std::string textStatus = "pending";
  int pollsLeft = 0;                         // reads of a processing document before it is done
  std::shared_ptr<const std::string> bytes;  // once uploaded
  // Filled in by processing.
  std::string title, docType, docDate, issuer, text;
  std::optional<int64_t> totalMinor;  // hundredths, in the main currency
  int64_t storedSize = 0;
  int64_t pages = 0;
  std::string importId;  // the statement import read from it, or ""
};

struct Documents {
  Documents();                  // with a fresh signing secret
  std::vector<Document> items;  // in the order they were announced
  // Uploaded bytes by their SHA-256, shared by the documents that hold them.
  std::map<std::string, std::weak_ptr<const std::string>> blobs;
  std::map<std::string, int> uploadsByDay;  // "YYYY-MM-DD" -> announcements
  std::string secret;                       // signs the storage URLs
  DocumentSettings settings;
};

// "pdf", "csv", "json", "jpg", "png", "heic", "xlsx", "xls", "txt".
const std::vector<std::string>& documentFormats();

Document* findDocument(State& st, const std::string& id);
// Takes the document out (an import read from it forgets it).
void eraseDocument(State& st, std::string id);
// The document as the API answers it.
jsonx::Object documentJSON(const State& st, const Document& d);
// A processing document read once more: done after its last poll, ready (with
// its text and what was read from it) or failed.
void advance(State& st, Document& d);

// The signature of a storage URL: its method, path, expiry and the values
// it was handed out with, keyed by the sandbox's secret.
std::string storageSignature(const State& st, const std::string& method, const std::string& path,
                             const std::string& expires, const std::string& bound);

void addDocumentRoutes(Router& r);         // /api/v1/documents...
void addStorageRoutes(Router& r);          // the storage origin: /storage/...
void addDocumentControlRoutes(Router& r);  // /__sandbox/documents

}  // namespace budgora::sandbox
