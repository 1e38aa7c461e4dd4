// Documents over HTTP: the upload protocol (announce, the signed storage
// address taken exactly as handed out, complete, processing), de-duplication,
// the limits, listing and search, texts, downloads with their faults, and the
// statement import a CSV statement becomes.
#include <gtest/gtest.h>

#include "ledger_helpers.h"
#include "sandbox/crypto.h"

namespace budgora::sandbox::testing {
namespace {

// Takes documents from announcement to download and checks what the service derives from them. The
// fixture's helpers build on each other: announce() returns a signed address, store() sends bytes
// to it, and upload() runs both and completes the document. Tests of refusals call the first two
// directly so that they can send something other than what was announced. Expected dates, sums and
// sizes come from this two-row statement, so a change here alters results in several tests.
const std::string kStatement =
    "date,description,amount\n2026-10-01,LIDL 42,12.50\n2026-10-03,Bus,2.40\n";

class Files : public LedgerTest {
 protected:
  // The base SetUp has to run first, because sb is used right after it. With zero processing polls
  // a document is finished as soon as it is completed, so tests built on upload() can read the
  // result at once.
  void SetUp() override {
    LedgerTest::SetUp();
    ASSERT_TRUE(cryptoInit());
    DocumentSettings s;
    s.processingPolls = 0;
    sb->setDocumentSettings(s);
  }

  // Size and digest are computed from the bytes given here, so storing different bytes later is a
  // mismatch. The JSON is joined without escaping; name and type must not contain quotes or
  // backslashes.
  Answer announce(const std::string& name, const std::string& bytes,
                  const std::string& type = "text/csv") {
    return post("/api/v1/documents", R"({"filename": ")" + name + R"(", "contentType": ")" + type +
                                         R"(", "size": )" + std::to_string(bytes.size()) +
                                         R"(, "sha256": ")" + sha256hex(bytes) +
                                         R"(", "source": "storage"})");
  }

  // The path and query of an absolute storage address.
  std::string local(const std::string& url) const {
    // Cuts off the sandbox's own base so that the client can send the rest unchanged, signature
    // included. An address already handed out as a path passes through as it is.
    const std::string base = sb->baseURL();
    return url.starts_with(base) ? url.substr(base.size()) : url;
  }

  // Sends the bytes with the announcement's method and headers, plus `extra`.
  Answer store(const Answer& announced, const std::string& bytes, httplib::Headers extra = {},
               std::string url = "") {
    const jsonx::Value& up = jsonx::Get(announced.doc, "upload");
    EXPECT_EQ(jsonx::Str(up, "method"), "PUT");
    httplib::Headers h = std::move(extra);
    std::string type;
    // Content-Type is taken out of the headers because Put() has its own argument for it. The
    // other names are added beside those in extra, not in place of them, so extra cannot override
    // an announced header.
    for (const auto& [name, value] : *jsonx::Obj(up, "headers")) {
      if (name == "Content-Type")
        type = jsonx::Str(value);
      else
        h.emplace(name, jsonx::Str(value));
    }
    if (url.empty()) url = local(jsonx::Str(up, "url"));
    return answer(peer->cli.Put(url, h, bytes, type));
  }

  // Announces, stores and completes; the document's id.
  std::string upload(const std::string& name, const std::string& bytes,
                     const std::string& type = "text/csv") {
    // The checks are EXPECT and not ASSERT because a fatal assertion cannot return from a function
    // with a result. After a failure the steps therefore go on, and the id may be empty.
    Answer a = announce(name, bytes, type);
    EXPECT_EQ(a.status, 201) << a.body;
    EXPECT_EQ(store(a, bytes).status, 200);
    const std::string id = jsonx::Str(a.doc, "document", "id");
    EXPECT_EQ(post("/api/v1/documents/" + id + "/complete", "").status, 200);
    return id;
  }
};

TEST_F(Files, UploadProtocolAndTheStatementItBecomes) {
  Answer a = announce("bill.csv", kStatement);
  ASSERT_EQ(a.status, 201) << a.body;
  EXPECT_FALSE(jsonx::Bool(a.doc, "duplicate"));
  const std::string id = jsonx::Str(a.doc, "document", "id");
  EXPECT_EQ(jsonx::Str(a.doc, "document", "status"), "uploading");
  EXPECT_TRUE(jsonx::Str(a.doc, "upload", "url").starts_with(sb->baseURL() + "/storage/"));
  // Not stored yet: nothing to complete, nothing listed.
  EXPECT_EQ(post("/api/v1/documents/" + id + "/complete", "").status, 409);
  EXPECT_TRUE(ids(get("/api/v1/documents").doc).empty());

  // The bytes go to storage without the bearer token.
  ASSERT_EQ(store(a, kStatement).status, 200);
  // Replaces the fixture's settings with the defaults, so that completing answers "processing" and
  // the next GET finds the document ready. With zero polls the state in between could not be seen.
  sb->setDocumentSettings(DocumentSettings{});  // one poll before it is done
  Answer done = post("/api/v1/documents/" + id + "/complete", "");
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(jsonx::Str(done.doc, "document", "status"), "processing");
  Answer ready = get("/api/v1/documents/" + id);
  const jsonx::Value& d = jsonx::Get(ready.doc, "document");
  EXPECT_EQ(jsonx::Str(d, "status"), "ready");
  EXPECT_EQ(jsonx::Str(d, "textStatus"), "ready");
  EXPECT_EQ(jsonx::Str(d, "title"), "bill");
  EXPECT_EQ(jsonx::Str(d, "docType"), "statement");
  // The later of the two row dates.
  EXPECT_EQ(jsonx::Str(d, "docDate"), "2026-10-03");
  // The sum of both rows, 12.50 + 2.40. The statement itself names no currency.
  EXPECT_EQ(jsonx::Str(d, "total", "amount"), "14.90");
  EXPECT_EQ(jsonx::Str(d, "total", "currency"), "EUR");
  EXPECT_EQ(jsonx::Str(d, "size"), std::to_string(kStatement.size()));

  // The statement is now an import in review, with its original stored.
  const std::string importId = jsonx::Str(d, "importId");
  Answer imp = get("/api/v1/imports/" + importId);
  ASSERT_EQ(imp.status, 200) << imp.body;
  EXPECT_EQ(jsonx::Str(imp.doc, "import", "fileName"), "bill.csv");
  // The header row is not counted as a line.
  EXPECT_EQ(jsonx::List(imp.doc, "lines").size(), 2u);
  EXPECT_TRUE(jsonx::Bool(imp.doc, "import", "hasFile"));

  // The same bytes again are not uploaded again.
  Answer again = announce("copy.csv", kStatement);
  // Recognised by content, since the file name differs. The answer is 200 and not 201, points to
  // the first document and has a null upload, so there is no address to send to.
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_TRUE(jsonx::Bool(again.doc, "duplicate"));
  EXPECT_EQ(jsonx::Str(again.doc, "document", "id"), id);
  EXPECT_TRUE(jsonx::Get(again.doc, "upload").isNull());

  // Deleting the import's original deletes the stored document.
  Answer gone = del("/api/v1/imports/" + importId + "/file");
  ASSERT_EQ(gone.status, 200) << gone.body;
  // The import outlives its file and reports hasFile as false. Deleting the file a second time is
  // then a 404.
  EXPECT_FALSE(jsonx::Bool(gone.doc, "import", "hasFile"));
  EXPECT_EQ(get("/api/v1/documents/" + id).status, 404);
  EXPECT_EQ(del("/api/v1/imports/" + importId + "/file").status, 404);
}

TEST_F(Files, StorageTakesOnlyWhatItSigned) {
  const std::string bytes = "%PDF-1.4 not much of a pdf";
  Answer a = announce("scan.pdf", bytes, "application/pdf");
  ASSERT_EQ(a.status, 201) << a.body;
  const std::string url = local(jsonx::Str(a.doc, "upload", "url"));
  struct Case {
    std::string what;
    httplib::Headers extra;
    std::string url, body;
    int status;
  };
  std::string forged = url;
  // Swaps one character near the end of the address. Choosing B when it is already A makes sure
  // that the result differs.
  forged[forged.size() - 2] = forged[forged.size() - 2] == 'A' ? 'B' : 'A';
  // A bad signature is 403, while a request that breaks the rules of the upload is 400. The bytes
  // of equal size can be told apart just by their digest. None of these attempts uses the address
  // up: the correct store further down still succeeds.
  const Case cases[] = {
      {"a bearer token", {{"Authorization", "Bearer x"}}, url, bytes, 400},
      {"another signature", {}, forged, bytes, 403},
      {"other bytes of the same size", {}, url, std::string(bytes.size(), 'x'), 400},
      {"fewer bytes", {}, url, bytes.substr(1), 400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(store(a, c.body, c.extra, c.url).status, c.status) << c.what;
  // A changed header: the checksum header the address was signed with.
  httplib::Headers wrongSum{{"X-Content-Sha256", std::string(64, '0')}};
  // Sent without store(), which would add the announced checksum next to the wrong one instead of
  // replacing it.
  auto r = peer->cli.Put(url, wrongSum, bytes, "application/pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403) << r->body;
  // Here the checksum is right and the type alone differs from the announced application/pdf, so
  // the refusal shows that the type is signed as well.
  auto wrongType = peer->cli.Put(
      url, {{"X-Content-Sha256", jsonx::Str(a.doc, "document", "sha256")}}, bytes, "text/plain");
  ASSERT_TRUE(wrongType);
  EXPECT_EQ(wrongType->status, 403);
  // A GET of the upload address is not a download.
  EXPECT_EQ(get(url).status, 405);

  ASSERT_EQ(store(a, bytes).status, 200);
  EXPECT_EQ(store(a, bytes).status, 409);  // stored once

  // Expired: the token clock is the sandbox's clock.
  Answer late = announce("late.pdf", "other bytes", "application/pdf");
  // The clock moves after the announcement, so the address handed out before is now too old.
  // Moving back by the same 901 seconds restores the offset for the steps that follow.
  sb->advanceClock(std::chrono::seconds(901));
  EXPECT_EQ(store(late, "other bytes").status, 403);
  sb->advanceClock(std::chrono::seconds(-901));

  // Handed out as a path when the service says so.
  DocumentSettings s;
  s.relativeURLs = true;
  sb->setDocumentSettings(s);
  Answer rel = announce("rel.pdf", "relative", "application/pdf");
  EXPECT_TRUE(jsonx::Str(rel.doc, "upload", "url").starts_with("/storage/upload/"));
  // store() works unchanged, because local() leaves a path without the base alone.
  EXPECT_EQ(store(rel, "relative").status, 200);
}

TEST_F(Files, DownloadsAndTheirFaults) {
  // Larger than three paced steps: 3 × 65536 is 196608, which leaves 3392 bytes for a fourth.
  const std::string bytes(200000, 'z');
  const std::string id = upload("big.txt", bytes, "text/plain");
  Answer refused = get("/api/v1/documents/" + id + "/download?disposition=sideways");
  EXPECT_EQ(refused.status, 400);
  Answer d = get("/api/v1/documents/" + id + "/download?disposition=inline");
  ASSERT_EQ(d.status, 200) << d.body;
  EXPECT_EQ(jsonx::Str(d.doc, "filename"), "big.txt");
  EXPECT_EQ(jsonx::Str(d.doc, "contentType"), "text/plain");
  const std::string url = local(jsonx::Str(d.doc, "url"));
  // A client without a token, since the signed address alone has to be enough for a download.
  httplib::Client plain(sb->baseURL());
  auto whole = plain.Get(url);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, bytes);
  EXPECT_EQ(whole->get_header_value("Content-Disposition"), "inline; filename=\"big.txt\"");
  // The disposition is part of what was signed.
  std::string other = url;
  // The signature stays as it was while the disposition changes. If the address held no "inline",
  // replace() would throw and the test would fail.
  other.replace(other.find("inline"), 6, "attachment");
  EXPECT_EQ(plain.Get(other)->status, 403);

  // Paced, the same bytes arrive.
  Fault slow;
  slow.path = "/storage/files/*";
  slow.paceBytes = 65536;
  slow.paceDelay = std::chrono::milliseconds(1);
  // One use, so the fault is spent before the cut below is added for the same path.
  slow.times = 1;
  sb->addFault(slow);
  auto paced = plain.Get(url);
  ASSERT_TRUE(paced);
  EXPECT_EQ(paced->body, bytes);

  // Cut: the whole length announced, fewer bytes sent.
  Fault cut;
  cut.path = "/storage/files/*";
  cut.cutAfter = 1000;
  cut.times = 1;
  sb->addFault(cut);
  size_t got = 0;
  // The receiver counts bytes as they come in, because a broken transfer may end without a result
  // to read a body from.
  auto r = plain.Get(url, [&](const char*, size_t n) {
    got += n;
    return true;
  });
  // Accepts whichever way the client reports the break; what must not happen is a 200 with all
  // 200000 bytes. The exact count follows below.
  EXPECT_FALSE(r && r->status == 200 && got == bytes.size());
  EXPECT_EQ(got, 1000u);

  // A failing storage PUT through the same fault control.
  Fault down;
  down.method = "PUT";
  down.path = "/storage/upload/*";
  down.status = 503;
  // The announcement still succeeds, being a POST to another path; the 503 meets the storage PUT.
  sb->addFault(down);
  Answer a = announce("x.csv", "1,2,3\n");
  EXPECT_EQ(store(a, "1,2,3\n").status, 503);
}

TEST_F(Files, ListingSearchStatusAndTexts) {
  const std::string csv = upload("statement.csv", kStatement);
  const std::string pdf = upload("Receipt.PDF", "%PDF receipt", "application/pdf");
  const std::string png = upload("photo.png", "PNG bytes", "image/png");
  Answer all = get("/api/v1/documents");
  // Newest upload first, the reverse of the order above.
  EXPECT_EQ(ids(all.doc), (std::vector<std::string>{png, pdf, csv}));
  // No file name contains "lidl". The match comes from the statement's text, LIDL 42, and ignores
  // case.
  EXPECT_EQ(ids(get("/api/v1/documents?q=lidl").doc), std::vector<std::string>{csv});
  EXPECT_EQ(ids(get("/api/v1/documents?formats=pdf,jpeg").doc), std::vector<std::string>{pdf});
  // The statement is dated 2026-10-03, inside the range; the other two are left out.
  EXPECT_EQ(ids(get("/api/v1/documents?from=2026-10-02&to=2026-10-31").doc),
            std::vector<std::string>{csv});
  Answer page = get("/api/v1/documents?limit=2");
  EXPECT_EQ(ids(page.doc), (std::vector<std::string>{png, pdf}));
  EXPECT_EQ(ids(get("/api/v1/documents?limit=2&cursor=" + jsonx::Str(page.doc, "nextCursor")).doc),
            std::vector<std::string>{csv});
  // Page sizes run from 1 to 100, so 0 and 101 are the nearest values refused.
  for (const char* bad : {"limit=0", "limit=101", "from=2026-13-01", "cursor=x"})
    EXPECT_EQ(get(std::string("/api/v1/documents?") + bad).status, 400) << bad;

  Answer st = get("/api/v1/documents/status");
  ASSERT_EQ(st.status, 200) << st.body;
  EXPECT_EQ(jsonx::Str(st.doc, "count"), "3");
  // The PDF content is 12 bytes long and the PNG content 9. With the 69 bytes of the statement
  // that makes 90.
  const size_t total = kStatement.size() + 12 + 9;
  EXPECT_EQ(jsonx::Str(st.doc, "totalSize"), std::to_string(total));
  // The CSV counts at two fifths of its size, rounded up by the + 4: (69 × 2 + 4) / 5 is 28. The
  // PDF and PNG count in full, so the sum is 28 + 12 + 9 = 49.
  EXPECT_EQ(jsonx::Str(st.doc, "storedSize"),
            std::to_string((kStatement.size() * 2 + 4) / 5 + 12 + 9));
  EXPECT_EQ(jsonx::Str(st.doc, "limits", "maxFileBytes"), std::to_string(50 << 20));
  EXPECT_EQ(jsonx::Str(jsonx::List(st.doc, "limits", "formats")[0]), "pdf");

  Answer t =
      post("/api/v1/documents/texts", R"({"ids": [")" + csv + R"(", ")" + pdf + R"(", "nope"]})");
  ASSERT_EQ(t.status, 200) << t.body;
  const auto& items = jsonx::List(t.doc, "items");
  // Items come in the order asked for. An unknown id is listed as missing and does not fail the
  // whole request.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(jsonx::Str(items[0], "text"), kStatement);  // CSV as it is
  EXPECT_EQ(jsonx::Str(items[1], "text"), "--- Page 1 ---\n(the text of Receipt.PDF)\n");
  EXPECT_EQ(jsonx::Str(jsonx::List(t.doc, "missing")[0]), "nope");
  // More than one answer carries: the rest are named.
  std::string many = R"({"ids": [)";
  // Repeats one id 25 times. Repeats are not merged, so 20 come back as items and 5 are left as
  // remaining.
  for (int i = 0; i < 25; ++i) many += (i ? ",\"" : "\"") + png + "\"";
  Answer big = post("/api/v1/documents/texts", many + "]}");
  EXPECT_EQ(jsonx::List(big.doc, "items").size(), 20u);
  EXPECT_EQ(jsonx::List(big.doc, "remaining").size(), 5u);
  std::string tooMany = R"({"ids": [)";
  // 51 ids are too many to ask for at all, unlike the 25 above, which were answered in part.
  for (int i = 0; i < 51; ++i) tooMany += (i ? ",\"a\"" : "\"a\"");
  EXPECT_EQ(post("/api/v1/documents/texts", tooMany + "]}").status, 400);

  EXPECT_EQ(del("/api/v1/documents/" + png).status, 200);
  EXPECT_EQ(get("/api/v1/documents/" + png).status, 404);
  EXPECT_EQ(del("/api/v1/documents/" + png).status, 404);
}

TEST_F(Files, LimitsAndFailedProcessing) {
  struct Case {
    std::string body;
    int status;
  };
  const std::string sum = std::string(64, 'a');
  // In order: an extension that is not accepted, one byte over the 50 MiB limit (52428800), a
  // malformed digest, an empty name, a negative size and an unknown source.
  const Case cases[] = {
      {R"({"filename": "a.exe", "size": 1, "sha256": ")" + sum + "\"}", 415},
      {R"({"filename": "a.pdf", "size": 52428801, "sha256": ")" + sum + "\"}", 413},
      {R"({"filename": "a.pdf", "size": 1, "sha256": "ABC"})", 400},
      {R"({"filename": "", "size": 1, "sha256": ")" + sum + "\"}", 400},
      {R"({"filename": "a.pdf", "size": -1, "sha256": ")" + sum + "\"}", 400},
      {R"({"filename": "a.pdf", "size": 1, "sha256": ")" + sum + R"(", "source": "mail"})", 400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(post("/api/v1/documents", c.body).status, c.status) << c.body;

  DocumentSettings s;
  s.processingPolls = 0;
  s.failProcessing = true;
  // The announcements refused above do not count towards this quota, or the upload that follows
  // would already be turned away.
  s.uploadsPerDay = 2;
  sb->setDocumentSettings(s);
  const std::string id = upload("bad.pdf", "%PDF broken", "application/pdf");
  // Completing still answered 200 inside upload(); the failure shows in the document's status.
  EXPECT_EQ(jsonx::Str(get("/api/v1/documents/" + id).doc, "document", "status"), "failed");
  // A failed document is no duplicate: the same bytes may be sent again.
  Answer retry = announce("bad.pdf", "%PDF broken", "application/pdf");
  EXPECT_EQ(retry.status, 201) << retry.body;
  Answer third = announce("c.pdf", "third", "application/pdf");
  // The failed upload and its retry used up both places of the day, so a failed document still
  // counts.
  EXPECT_EQ(third.status, 429) << third.body;
  EXPECT_EQ(jsonx::Str(third.doc, "error", "code"), "QUOTA");
}

}  // namespace
}  // namespace budgora::sandbox::testing
