// What the service does with a stored document: compresses it, reads a text
// version (CSV and plain text as they are; other formats get a short fixed
// text), finds a title, a type, a date and a total, and stages a statement
// import from a CSV statement. Also the document's API form.
#include <algorithm>

#include "sandbox/crypto.h"
#include "sandbox/files/files.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/imports.h"
#include "sandbox/ledger/money.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

// Formats whose bytes serve directly as the document's text, and which are recorded as compressed.
bool isText(const std::string& format) {
  return format == "csv" || format == "txt" || format == "json";
}

std::string docTypeOf(const std::string& format) {
  if (format == "csv" || format == "xlsx" || format == "xls") return "statement";
  if (format == "jpg" || format == "png" || format == "heic") return "receipt";
  return "document";
}

// "a.b.csv" becomes "a.b"; ".csv" stays whole, as cutting at a leading dot would leave an empty
// title.
std::string stem(const std::string& filename) {
  const size_t dot = filename.rfind('.');
  return dot == std::string::npos || dot == 0 ? filename : filename.substr(0, dot);
}

// A CSV without statement rows stays ready, with no total, date or import.
void readStatement(State& st, Document& d) {
  std::vector<StatementRow> rows = csvStatementRows(*d.bytes);
  if (rows.empty()) return;
  int64_t total = 0;
  // Refunds count against the rest: rows of 5000 and 1200 with a refund of 700 total 5500.
  for (const auto& r : rows) total += r.kind == "refund" ? -r.amount : r.amount;
  d.totalMinor = total;
  // The latest day among the rows; it must be read before they are moved into the import below.
  d.docDate = std::ranges::max(rows, {}, &StatementRow::occurredOn).occurredOn;
  StatementImport& imp = stageStatement(st, std::move(rows), d.filename, "");
  // The link runs both ways. eraseDocument clears this side when the document goes.
  imp.documentId = d.id;
  d.importId = imp.id;
}

// Reads d.bytes for text formats, which holds because complete() lets a document into "processing"
// only once it has them. A failure leaves the title, type and text empty. The stored size of text
// is two fifths rounded up: 1001 bytes give (2002 + 4) / 5 = 401.
void process(State& st, Document& d) {
  if (st.documents.settings.failProcessing) {
    d.status = "failed";
    d.textStatus = "failed";
    return;
  }
  d.status = "ready";
  d.textStatus = "ready";
  d.title = stem(d.filename);
  d.docType = docTypeOf(d.format);
  // Text compresses; the other formats are already compressed.
  d.storedSize = isText(d.format) ? (d.size * 2 + 4) / 5 : d.size;
  if (isText(d.format)) {
    d.text = *d.bytes;
  } else if (d.format == "pdf") {
    d.pages = 1;
    d.text = "--- Page 1 ---\n(the text of " + d.filename + ")\n";
  } else {
    d.text = "(" + d.filename + " holds no text)\n";
  }
  if (d.format == "csv") readStatement(st, d);
}

jsonx::Value textOrNull(const std::string& s) {
  return s.empty() ? jsonx::Value() : jsonx::Value(s);
}

}  // namespace

const std::vector<std::string>& documentFormats() {
  static const std::vector<std::string> kFormats = {"pdf",  "csv",  "json", "jpg", "png",
                                                    "heic", "xlsx", "xls",  "txt"};
  return kFormats;
}

// The pointer leads into the items vector, so it must not be used after a document is added or
// erased.
Document* findDocument(State& st, const std::string& id) {
  for (Document& d : st.documents.items)
    if (d.id == id) return &d;
  return nullptr;
}

// By value: the id may be an import's own link to it, which this clears.
void eraseDocument(State& st, std::string id) {
  for (auto& [_, imp] : st.imports.byId)
    if (imp.documentId == id) imp.documentId.clear();
  std::erase_if(st.documents.items, [&](const Document& d) { return d.id == id; });
  // Must follow the removal above, which releases the document's hold on its bytes. An entry
  // survives while another document, or a download answer still being sent, shares them.
  std::erase_if(st.documents.blobs, [](const auto& kv) { return kv.second.expired(); });
}

void advance(State& st, Document& d) {
  if (d.status != "processing") return;
  // From 2, the first call leaves 1 and returns; the second reaches 0 and processes. A count
  // already at 0 processes at once.
  if (d.pollsLeft > 0 && --d.pollsLeft > 0) return;
  process(st, d);
}

jsonx::Object documentJSON(const State& st, const Document& d) {
  jsonx::Object o;
  o.set("id", d.id);
  o.set("filename", d.filename);
  o.set("title", textOrNull(d.title));
  o.set("docType", textOrNull(d.docType));
  o.set("format", d.format);
  o.set("docDate", textOrNull(d.docDate));
  o.set("issuer", textOrNull(d.issuer));
  // Tests for presence, not value, so a statement that sums to 0 shows an amount instead of null.
  if (d.totalMinor) {
    jsonx::Object total;
    total.set("amount", money::formatAmount(*d.totalMinor));
    total.set("currency", st.mainCurrency());
    o.set("total", std::move(total));
  } else {
    o.set("total", nullptr);
  }
  o.set("size", d.size);
  o.set("storedSize", d.storedSize);
  o.set("status", d.status);
  o.set("textStatus", d.textStatus);
  o.set("pages", d.pages > 0 ? jsonx::Value(d.pages) : jsonx::Value());
  o.set("contentType", d.contentType);
  o.set("sha256", d.sha256);
  o.set("source", d.source);
  o.set("importId", textOrNull(d.importId));
  o.set("createdAt", calendar::formatInstant(d.createdAt));
  return o;
}

std::string storageSignature(const State& st, const std::string& method, const std::string& path,
                             const std::string& expires, const std::string& bound) {
  // checkSigned calls this again with the request's values, so a change to the order or separators
  // invalidates addresses already handed out. The base64url result needs no escaping in a query.
  return sha256url(st.documents.secret + "\n" + method + "\n" + path + "\n" + expires + "\n" +
                   bound);
}

}  // namespace budgora::sandbox
