// `files` as processes against the sandbox: uploads (the storage address
// used exactly as handed out, duplicates, the checks before any request, a
// storage that refuses, failed processing), downloads (path, folder, stdout,
// no replacing without --force, names that try to leave the folder, a cut
// transfer), the listing, status, show and texts, and the progress line on a
// terminal.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/ledger_support.h"
#include "sandbox/crypto.h"
#include "support/pty.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

namespace fs = std::filesystem;

const std::string kCSV = "date,description,amount\n2026-10-01,LIDL 42,12.50\n2026-10-03,Bus,2.40\n";

// Shared setup for the tests below: a sandbox that finishes documents at once, a scratch folder
// for the local files, and helpers that run the command and read back what it wrote.
class Files : public Ledger {
 protected:
  // A fatal assertion in the base setup returns from that function alone, so its result is checked
  // here before sb_ is used. With processingPolls at 0 a stored document is ready without a
  // waiting read; tests about waiting set their own value.
  void SetUp() override {
    Ledger::SetUp();
    if (HasFatalFailure()) return;
    sandbox::DocumentSettings s;
    s.processingPolls = 0;
    sb_->setDocumentSettings(s);
  }

  // Writes in binary so sizes and hashes match the given bytes exactly. The stream is a temporary,
  // closed at the end of its statement, so the content is on disk before the path is handed to a
  // command. An existing file of that name is overwritten.
  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  // The id the command's JSON report gives the one uploaded file.
  std::string upload(const std::string& path) {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // Output that does not decode gives an empty id, and the caller goes on with it unless it
    // checks.
    auto r = run({"--json", "files", "upload", path});
    EXPECT_EQ(r.code, 0) << r.err;
    auto v = jsonx::Decode(r.out);
    EXPECT_TRUE(v) << r.out;
    return v ? jsonx::Str(jsonx::List(*v, "uploaded").at(0), "document", "id") : "";
  }

  // Runs with the usual options but another working directory. A download without --out saves
  // there, so a test can give it a folder of its own and inspect exactly what appeared.
  e2e::Outcome runIn(const fs::path& cwd, const std::vector<std::string>& args) {
    e2e::Options o = opts();
    o.cwd = cwd.string();
    return e2e::run(args, o);
  }

  // Returns the file's raw bytes. A file that cannot be opened gives an empty string, so comparing
  // with non-empty content also proves that the file exists.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Googletest builds a new fixture object for each test, so tests can reuse names such as
  // bill.csv without meeting each other's files.
  e2e::TempDir dir_{"budgora-files"};
};

TEST_F(Files, UploadSendsStraightToStorageAndReportsADuplicate) {
  const std::string a = file("bill.csv", kCSV);
  const std::string first = upload(a);
  // Fatal, because the id becomes part of the request path looked up next.
  ASSERT_FALSE(first.empty());
  auto puts = sb_->requests("PUT", "/storage/upload/" + first);
  ASSERT_EQ(puts.size(), 1u);
  // Exactly the headers handed out, and no bearer token.
  EXPECT_EQ(puts[0].header("Authorization"), "");
  EXPECT_EQ(puts[0].header("Content-Type"), "text/csv");
  // The hash is computed here from the same bytes, so it ties the header to the content and not
  // just to its presence.
  EXPECT_EQ(puts[0].header("X-Content-Sha256"), sandbox::sha256hex(kCSV));
  EXPECT_EQ(puts[0].body, kCSV);
  auto announced = jsonx::Decode(sb_->requests("POST", "/api/v1/documents").at(0).body);
  ASSERT_TRUE(announced);
  // Both sides pass through the same writer, so the spacing and line breaks of the expected
  // literal do not matter.
  EXPECT_EQ(output::toJSON(*announced),
            output::toJSON(*jsonx::Decode(R"({"contentType": "text/csv", "filename": "bill.csv",
                "sha256": ")" + sandbox::sha256hex(kCSV) +
                                          R"(", "size": )" + std::to_string(kCSV.size()) +
                                          R"(, "source": "storage"})")));

  // Empties the request log so that the counts below cover the second run alone; the first
  // upload's PUT would otherwise be added.
  sb_->clearLog();
  // The copy has another name but the same bytes, so a match must come from the content. The PDF
  // has a capital extension and must still be announced as application/pdf.
  const std::string copy = file("copy.csv", kCSV), pdf = file("Scan.PDF", "%PDF-1.4 scan");
  auto r = run({"files", "upload", copy, pdf});
  ASSERT_EQ(r.code, 0) << r.err;
  auto docs = jsonx::List(sb_->ledger(), "expenses");  // untouched by uploads
  EXPECT_TRUE(docs.empty());
  const auto stored = sb_->requests("PUT", "");
  size_t storagePuts = 0;
  for (const auto& q : sb_->requests()) storagePuts += q.method == "PUT";
  EXPECT_EQ(storagePuts, 1u);  // the copy was not sent again
  // The report is expected in the order of the arguments, even though the workers may announce the
  // files in either order.
  std::istringstream lines(r.out);
  std::string l1, l2;
  std::getline(lines, l1);
  std::getline(lines, l2);
  // The copy reports the id of the first upload: no second document is made for equal bytes.
  EXPECT_EQ(l1, "copy.csv was already stored · ready · id " + first);
  EXPECT_TRUE(l2.starts_with("Stored Scan.PDF · ready · id ")) << l2;
  auto pdfAnnounce = jsonx::Decode(sb_->requests("POST", "/api/v1/documents").back().body);
  // Order of the two announcements is the workers', so find the PDF's.
  bool sawPDF = false;
  for (const auto& q : sb_->requests("POST", "/api/v1/documents"))
    if (auto v = jsonx::Decode(q.body); v && jsonx::Str(*v, "filename") == "Scan.PDF") {
      sawPDF = true;
      EXPECT_EQ(jsonx::Str(*v, "contentType"), "application/pdf");
    }
  EXPECT_TRUE(sawPDF);
}

TEST_F(Files, UploadWaitsForProcessingOrStopsAtFailure) {
  sb_->setDocumentSettings(sandbox::DocumentSettings{});  // one read before it is ready
  auto waited = run({"files", "upload", file("a.txt", "some text")});
  ASSERT_EQ(waited.code, 0) << waited.err;
  EXPECT_TRUE(waited.out.starts_with("Stored a.txt · ready · id ")) << waited.out;
  // Completed while processing, then read once more after the pause.
  size_t reads = 0;
  // The trailing slash in the prefix keeps reads of the listing itself out of the count. This has
  // to be counted before the next run, because the log is not cleared in between.
  for (const auto& q : sb_->requests("GET", "")) reads += q.path.starts_with("/api/v1/documents/");
  EXPECT_EQ(reads, 1u);

  // The document still needs a read before it is ready, so without waiting the command reports the
  // state it has, processing, and that counts as success.
  auto noWait = run({"files", "upload", "--no-wait", file("b.txt", "other text")});
  ASSERT_EQ(noWait.code, 0) << noWait.err;
  EXPECT_TRUE(noWait.out.starts_with("Stored b.txt · processing · id ")) << noWait.out;

  // With no polls to wait for, the failed state is there at once, and the command must turn it
  // into exit 1 with advice instead of waiting on.
  sandbox::DocumentSettings failing;
  failing.processingPolls = 0;
  failing.failProcessing = true;
  sb_->setDocumentSettings(failing);
  auto bad = run({"files", "upload", file("bad.pdf", "%PDF bad")});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find(": bad.pdf could not be stored (status failed); delete it and add it "
                         "again\n"),
            std::string::npos)
      << bad.err;
}

TEST_F(Files, UploadRefusesWhatIsNotARegularFileBeforeAnyRequest) {
  // Opening a fifo for reading blocks until something opens it for writing, so a command that
  // simply opened the path would hang here.
  const fs::path fifo = dir_.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string locked = file("locked.csv", kCSV);
  fs::permissions(locked, fs::perms::none);
  const std::string good = file("good.csv", kCSV);
  struct Case {
    std::string path;
    bool skipAsRoot;
  };
  // A missing path, a folder, a fifo and a file without read permission must all give the same
  // message and exit 2.
  const Case cases[] = {{(dir_.path() / "missing.csv").string(), false},
                        {dir_.path().string(), false},
                        {fifo.string(), false},
                        {locked, true}};
  for (const Case& c : cases) {
    if (c.skipAsRoot && ::geteuid() == 0) continue;  // root reads any file
    // The good file comes first, so a command that checked and sent one file at a time would
    // already have made requests before it reached the bad path.
    auto r = run({"files", "upload", good, c.path});
    EXPECT_EQ(r.code, 2) << c.path;
    EXPECT_EQ(errLines(r.err),
              usageLine("budgora files upload", c.path + " is not a readable file"))
        << c.path;
  }
  auto src = run({"files", "upload", "--source", "mail", good});
  EXPECT_EQ(errLines(src.err),
            usageLine("budgora files upload", "--source must be storage or chat"));
  // The log is never cleared in this test, so this covers all the runs above, including the one
  // with the wrong --source.
  EXPECT_TRUE(sb_->requests().empty());
}

TEST_F(Files, AStorageThatRefusesFailsTheFileAndNothingIsCompleted) {
  // The star stands for the document id, so both files meet the same refusal, and each must be
  // reported under its own name.
  answer("PUT", "/storage/upload/*", 503, R"({"error": "busy"})");
  auto r = run({"files", "upload", file("a.csv", kCSV), file("b.txt", "fine")});
  EXPECT_EQ(r.code, 1);
  const std::string err = errLines(r.err);
  EXPECT_NE(err.find("a.csv: storage refused the upload of a.csv (HTTP 503)"), std::string::npos)
      << err;
  EXPECT_NE(err.find("b.txt: storage refused the upload of b.txt (HTTP 503)"), std::string::npos);
  // Completing comes after the bytes are stored. With the PUT refused, that request must not
  // follow for either file.
  for (const auto& q : sb_->requests()) EXPECT_FALSE(q.path.ends_with("/complete")) << q.path;

  // Alone, the file's own record: exit 1 with the storage's status.
  auto one = run({"--json", "files", "upload", file("c.csv", "1,2,3\n")});
  EXPECT_EQ(one.code, 1);
  auto doc = jsonx::Decode(one.out);
  ASSERT_TRUE(doc) << one.out;
  EXPECT_EQ(jsonx::Str(jsonx::List(*doc, "failed").at(0), "error", "status"), "503") << one.out;
}

TEST_F(Files, DownloadToAPathAFolderAndStdout) {
  const std::string id = upload(file("bill.csv", kCSV));
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);

  // With no --out the file takes the document's name and lands in the working directory.
  auto here = runIn(out, {"files", "download", id});
  ASSERT_EQ(here.code, 0) << here.err;
  EXPECT_EQ(here.out, "Saved bill.csv (" + std::to_string(kCSV.size()) + " B)\n");
  EXPECT_EQ(slurp(out / "bill.csv"), kCSV);
  EXPECT_EQ(sb_->requests("GET", "/api/v1/documents/" + id + "/download").back().rawQuery,
            "disposition=attachment");

  // Not replaced without --force, and left as it was.
  std::ofstream(out / "bill.csv") << "mine";
  auto refused = runIn(out, {"files", "download", id});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(errLines(refused.err),
            usageLine("budgora files download",
                      "bill.csv exists; pass --force to replace it or --out another path"));
  EXPECT_EQ(slurp(out / "bill.csv"), "mine");
  // --inline changes the disposition asked for in the query; the saved bytes stay the same.
  auto forced = runIn(out, {"files", "download", id, "--force", "--inline"});
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(slurp(out / "bill.csv"), kCSV);
  EXPECT_EQ(sb_->requests("GET", "/api/v1/documents/" + id + "/download").back().rawQuery,
            "disposition=inline");

  // The trailing slash marks a folder, so the target becomes bill.csv inside it. That file is
  // there from the forced run, and the refusal shows that the name was joined to the folder.
  auto folder = run({"--json", "files", "download", id, "--out", out.string() + "/"});
  ASSERT_EQ(folder.code, 2) << folder.err;  // exists there already
  const fs::path named = dir_.path() / "renamed.csv";
  // A path that is not a folder names the file itself. The report then keeps the service's name in
  // filename and gives the written place in path.
  auto path = run({"--json", "files", "download", id, "-o", named.string()});
  ASSERT_EQ(path.code, 0) << path.err;
  auto doc = jsonx::Decode(path.out);
  ASSERT_TRUE(doc) << path.out;
  EXPECT_EQ(output::toJSON(*doc),
            output::toJSON(*jsonx::Decode(R"({"bytes": )" + std::to_string(kCSV.size()) +
                                          R"(, "content_type": "text/csv", "filename": "bill.csv",
                                          "id": ")" +
                                          id + R"(", "path": ")" + named.string() + "\"}")));
  EXPECT_EQ(slurp(named), kCSV);

  // With "-" standard output carries the file itself, so even under --json no report may be mixed
  // into the bytes.
  auto stdoutRun = run({"--json", "files", "download", id, "--out", "-"});
  ASSERT_EQ(stdoutRun.code, 0) << stdoutRun.err;
  EXPECT_EQ(stdoutRun.out, kCSV);
  EXPECT_EQ(errLines(stdoutRun.err), "");
  // Data is written under a .part name first. After the saved, refused and forced runs none may
  // remain in the folder.
  for (const auto& e : fs::directory_iterator(out))
    EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
}

TEST_F(Files, ANameFromTheServiceNeverLeavesTheFolder) {
  const std::string id = upload(file("bill.csv", kCSV));
  // The real storage address, handed out again under other names.
  httplib::Client peer(base_);
  // This endpoint answers with JSON that holds the storage address, not with the file. Reusing
  // that address lets the downloads below fetch real bytes while the name alone is changed.
  auto real = peer.Get("/api/v1/documents/" + id + "/download",
                       {{"Authorization", "Bearer " + tokens_.accessToken}});
  ASSERT_TRUE(real && real->status == 200);
  const std::string url = jsonx::Str(*jsonx::Decode(real->body), "url");
  // served is pasted into JSON text as it stands, so a backslash in it must already be escaped for
  // JSON; saved is the one file name expected on disk.
  struct Case {
    std::string served, saved;
  };
  // The last path part is kept and the id stands in when that part is unusable. "/etc/passwd"
  // gives passwd, while "dir/" ends in an empty part and gives the id. The backslash case is
  // a\..\b.csv once C++ and JSON have both unescaped it, and it gives b.csv.
  const Case cases[] = {{"..", id}, {"/etc/passwd", "passwd"},     {".hidden", id},
                        {"", id},   {"a\\\\..\\\\b.csv", "b.csv"}, {"dir/", id}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.served);
    // c is a reference into the array, so the pointer difference is its index. Each case gets a
    // new folder, so whatever is found there came from that case.
    const fs::path out = dir_.path() / ("case" + std::to_string(&c - cases));
    fs::create_directory(out);
    answer("GET", "/api/v1/documents/" + id + "/download", 200,
           R"({"url": ")" + url + R"(", "filename": ")" + c.served +
               R"(", "contentType": "text/csv"})",
           {}, {}, 1);
    auto r = runIn(out, {"files", "download", id});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(out)) made.push_back(e.path().filename());
    // Comparing the whole listing also catches an extra file, such as a leftover partial one.
    EXPECT_EQ(made, std::vector<std::string>{c.saved});
  }
}

TEST_F(Files, ACutDownloadLeavesNothingBehind) {
  const std::string id = upload(file("big.txt", std::string(100000, 'x')));
  sandbox::Fault cut;
  cut.path = "/storage/files/*";
  // The transfer breaks after 5000 of the 100000 bytes, so some data has arrived when it fails.
  cut.cutAfter = 5000;
  sb_->addFault(cut);
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  auto r = runIn(out, {"files", "download", id});
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_TRUE(fs::is_empty(out));
  // Even with --force the old file must survive a broken transfer, so it may be replaced only once
  // the new content has fully arrived.
  std::ofstream(out / "big.txt") << "kept";
  auto forced = runIn(out, {"files", "download", id, "--force"});
  EXPECT_EQ(forced.code, 5);
  EXPECT_EQ(slurp(out / "big.txt"), "kept");
  EXPECT_FALSE(fs::exists(out / "big.txt.part"));
}

TEST_F(Files, ListingStatusShowAndTexts) {
  const std::string csv = upload(file("statement.csv", kCSV));
  // These are 22 bytes with the escape characters counted, the size the listing shows. The colour
  // codes serve the text check further down.
  const std::string txt = upload(file("notes.txt", "line one\n\x1b[31mred\x1b[0m\n"));
  auto list = run({"files"});
  ASSERT_EQ(list.code, 0) << list.err;
  // The later upload comes first. The statement's total is 12.50 + 2.40 = 14.90 and its date is
  // the later of the two rows; a plain text has neither, so it shows dashes.
  EXPECT_EQ(list.out,
            textLines({"NAME       TYPE       DATE        ISSUER   TOTAL  SIZE  STATUS  ID",
                       "notes      document   —           —            —  22 B  ready   " + txt,
                       "statement  statement  2026-10-03  —       €14.90  69 B  ready   " + csv}));
  EXPECT_EQ(queries("/api/v1/documents").back(), "limit=50");

  // The ampersand in the cursor must reach the service as %26, or it would split the query into
  // another parameter.
  auto search = run({"files", "search", "-s", "lidl", "--from", "2026-10-01", "--formats", "csv",
                     "--limit", "5", "--cursor", "a&b"});
  EXPECT_EQ(search.code, 1) << search.err;  // a cursor this listing never gave out
  EXPECT_EQ(queries("/api/v1/documents").back(),
            "formats=csv&from=2026-10-01&q=lidl&limit=5&cursor=a%26b");
  // The two values lie just outside the accepted range of 1 to 100.
  for (const char* limit : {"0", "101"}) {
    auto bad = run({"files", "list", "--limit", limit});
    EXPECT_EQ(errLines(bad.err), usageLine("budgora files list", "--limit must be 1-100"));
  }
  // --all asks for pages of 100 instead of the default 50, and a null next_cursor says that
  // nothing is left to fetch.
  auto all = run({"--json", "files", "list", "--all"});
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(queries("/api/v1/documents").back(), "limit=100");
  EXPECT_TRUE(jsonx::Get(*jsonx::Decode(all.out), "next_cursor").isNull());

  auto status = run({"files", "status"});
  ASSERT_EQ(status.code, 0) << status.err;
  // The originals are 69 + 22 = 91 bytes.
  EXPECT_EQ(status.out, textLines({"Files     2", "Stored    37 B (originals 91 B)",
                                   "Formats   pdf, csv, json, jpg, png, heic, xlsx, xls, txt",
                                   "Max size  52.4 MB"}));

  auto show = run({"files", "show", csv});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("Total   €14.90\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Status  ready · text ready\n"), std::string::npos) << show.out;

  auto text = run({"files", "text", csv, txt});
  ASSERT_EQ(text.code, 0) << text.err << text.out;
  // The escape bytes are dropped but the printable rest of the colour codes stays, hence the bare
  // "[31m". A blank line separates the documents.
  EXPECT_EQ(text.out, "=== statement.csv (" + csv + ") ===\n" + kCSV + "\n=== notes.txt (" + txt +
                          ") ===\nline one\n[31mred[0m\n");
  // More than one answer carries: asked again for the rest.
  sb_->clearLog();
  std::vector<std::string> many = {"files", "text"};
  // The same id 25 times is enough to need a second request. Repeats are not merged, so 25
  // headings are expected.
  for (int i = 0; i < 25; ++i) many.push_back(txt);
  auto paged = run(many);
  ASSERT_EQ(paged.code, 0) << paged.err;
  EXPECT_EQ(sb_->requests("POST", "/api/v1/documents/texts").size(), 2u);
  size_t headings = 0;
  // Stepping one past each match keeps find from returning the same heading again.
  for (size_t at = 0; (at = paged.out.find("=== notes.txt", at)) != std::string::npos; ++at)
    ++headings;
  EXPECT_EQ(headings, 25u);
  // Keeps the two command words and drops the ids, so that the next run has exactly 51 of them,
  // which is refused as a usage error.
  many.resize(2);
  for (int i = 0; i < 51; ++i) many.push_back(csv);
  EXPECT_EQ(run(many).code, 2);
  auto none = run({"files", "text", "nope"});
  EXPECT_EQ(errLines(none.err),
            "No text is ready for these files (see `budgora files show <id>`).\n");
}

TEST_F(Files, DeleteAsksAndIsForGood) {
  const std::string id = upload(file("a.csv", kCSV));
  auto asked = run({"files", "delete", id});
  EXPECT_EQ(errLines(asked.err), usageLine("budgora files delete",
                                           "Delete 1 file(s) for good? (pass --yes to confirm)"));
  // This also proves that the unconfirmed run deleted nothing, since the file is still there to
  // remove.
  auto gone = run({"files", "rm", id, "--yes"});
  ASSERT_EQ(gone.code, 0) << gone.err;
  EXPECT_EQ(gone.out, "Deleted " + id + "\n");
  EXPECT_EQ(run({"files", "show", id}).code, 1);
}

TEST_F(Files, TheProgressLineOnATerminalOnly) {
  const std::string bytes(400000, 'p');
  const std::string id = upload(file("big.txt", bytes));
  sandbox::Fault slow;
  slow.path = "/storage/files/*";
  // At 20000 bytes every 40 ms the 400000 bytes take about 0.8 seconds, long enough for the line
  // to be redrawn several times.
  slow.paceBytes = 20000;
  slow.paceDelay = std::chrono::milliseconds(40);
  sb_->addFault(slow);
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  testpty::Options o = terminal({"files", "download", id});
  o.cwd = out.string();
  auto run1 = testpty::Run(o);
  ASSERT_TRUE(run1) << run1.error();
  const testpty::Outcome& r = *run1;
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Redrawn in place: frames with the label and the bytes, each from the
  // start of the line, then the line cleared before the done line.
  size_t frames = 0, at = 0;
  while ((at = r.output.find("Downloading big.txt · ", at)) != std::string::npos) {
    ++frames;
    ++at;
  }
  // A single frame would also appear if the line were printed once, so at least two are needed to
  // show that it is updated.
  EXPECT_GE(frames, 2u) << r.output;
  EXPECT_NE(r.output.find("KB of 400.0 KB"), std::string::npos) << r.output;
  const size_t last = r.output.rfind("Downloading big.txt");
  // Looks for the carriage return and erase sequence after the last frame. If it is missing, find
  // gives npos, the largest value, and the comparison below fails.
  const size_t cleared = r.output.find("\r\x1b[K", last);
  const size_t saved = r.output.find("Saved big.txt");
  EXPECT_LT(cleared, saved) << r.output;
  EXPECT_EQ(slurp(out / "big.txt"), bytes);

  // Plain without colour, and nothing of it in a pipe or with --quiet.
  o.env.push_back("NO_COLOR=1");
  // Without this the next run would be refused, because the file exists and --force is not given.
  fs::remove(out / "big.txt");
  auto plain = testpty::Run(o);
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_EQ(plain->exitCode, 0) << plain->output;
  EXPECT_NE(plain->output.find("\rDownloading big.txt · "), std::string::npos) << plain->output;
  // Without colour the line may still return to its start, but no escape sequence may be sent, not
  // even the one that clears it.
  EXPECT_EQ(plain->output.find("\x1b["), std::string::npos) << plain->output;
  fs::remove(out / "big.txt");
  auto piped = runIn(out, {"files", "download", id});
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, "Saved big.txt (400.0 KB)\n");
  EXPECT_EQ(errLines(piped.err), "");
}

TEST_F(Files, TheUploadsShareOneProgressLine) {
  // Storage answers late, so the line is drawn while the bytes wait there.
  sandbox::Fault late;
  late.method = "PUT";
  late.path = "/storage/upload/*";
  late.delay = std::chrono::milliseconds(600);
  sb_->addFault(late);
  // The sizes add up to 200000 bytes, so the shared line must show 200.0 KB as its total and not
  // one file's size.
  const std::string a = file("a.txt", std::string(150000, 'a')),
                    b = file("b.txt", std::string(50000, 'b'));
  auto r = testpty::Run(terminal({"files", "upload", a, b}));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  EXPECT_NE(r->output.find("Uploading (2) · "), std::string::npos) << r->output;
  EXPECT_NE(r->output.find(" of 200.0 KB"), std::string::npos) << r->output;
  const size_t cleared = r->output.find("\r\x1b[K", r->output.rfind("Uploading (2)"));
  EXPECT_LT(cleared, r->output.find("Stored a.txt")) << r->output;
  // The storage delay is still set, so a progress line would have had time to appear here too.
  auto quiet = testpty::Run(terminal({"--quiet", "files", "upload", file("c.txt", "c")}));
  ASSERT_TRUE(quiet) << quiet.error();
  EXPECT_EQ(quiet->output.find("Uploading"), std::string::npos) << quiet->output;
}

TEST_F(Files, AnInterruptedDownloadLeavesNothingBehind) {
  const std::string id = upload(file("big.txt", std::string(300000, 'x')));
  sandbox::Fault slow;
  slow.path = "/storage/files/*";
  // At 1000 bytes every 50 ms the whole file would take about 15 seconds, which leaves ample time
  // to interrupt it midway.
  slow.paceBytes = 1000;
  slow.paceDelay = std::chrono::milliseconds(50);
  sb_->addFault(slow);
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  e2e::Options o = opts();
  o.cwd = out.string();
  // Started without waiting for its end, because the signal has to be sent while it runs.
  auto p = e2e::Process::Start({"files", "download", id}, o);
  ASSERT_TRUE(p) << p.error();
  // Interrupted once the partial file has bytes in it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code ec;
  // For a file that does not exist yet, file_size returns the largest value and sets ec, so a test
  // for zero alone would end the loop too early. The call comes first in the condition, so ec
  // belongs to the current round.
  while (fs::file_size(out / "big.txt.part", ec) == 0 || ec) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(p->Signal(SIGINT));
  auto r = p->Wait();
  // An interrupt during the transfer gives the same exit code as a cut connection.
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(Files, OutsideTextIsCleanedBeforeTheTerminal) {
  const std::string hostile = R"({"id": "d1", "filename": "a\u001b]0;owned\u0007.pdf",
    "title": "Line\nbreak\u001b[2J", "docType": "rec\u009bipt", "format": "pdf",
    "docDate": "2026-01-01", "issuer": "Shop\r\u202eevil", "total": {"amount": "1.00",
    "currency": "EUR"}, "size": 10, "storedSize": 10, "status": "ready", "textStatus": "ready",
    "pages": 1, "createdAt": "2026-01-01T00:00:00Z"})";
  answer("GET", "/api/v1/documents", 200, R"({"items": [)" + hostile + R"(], "nextCursor": ""})");
  answer("GET", "/api/v1/documents/d1", 200, R"({"document": )" + hostile + "}");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"files"}, std::vector<std::string>{"files", "show", "d1"}}) {
    auto r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // "\xc2\x9b" is U+009B in UTF-8. Searching for the lone byte 9b could also hit the inside of a
    // harmless character.
    for (const char* bad : {"\x1b", "\x07", "\r", "\xc2\x9b", "\u202e"})
      EXPECT_EQ(r.out.find(bad), std::string::npos) << args.back() << ": " << r.out;
    // A line break let through from the title would split the row and raise the count to 3.
    if (args.size() == 1) {  // the header and one row, whatever the title held
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    }
  }
}

}  // namespace
