// The pure rules of files and imports: the name a download is saved under,
// where it goes, and the type a statement line shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cmd/files/files.h"
#include "cmd/imports/imports.h"
#include "inprocess.h"

namespace budgora::cmd {
namespace {

// Only the part after the last slash or backslash may name the file. If that part is empty, starts
// with a dot or holds a NUL byte, the id is used instead.
TEST(Files, SaveNameStaysInTheFolder) {
  struct Case {
    std::string served, id, want;
  };
  // `dir/` leaves nothing after its slash, so it falls back to d1. The NUL case passes its length,
  // 7, because the string would otherwise end after `a`. In an id, slashes become underscores and
  // a leading dot gets one in front: `../../etc/x` turns into `_.._.._etc_x`.
  const Case cases[] = {
      {"bill.pdf", "d1", "bill.pdf"},
      {"a/b/c.pdf", "d1", "c.pdf"},
      {"C:\\Users\\me\\scan.png", "d1", "scan.png"},
      {"/etc/passwd", "d1", "passwd"},
      {"..", "d1", "d1"},
      {"../..", "d1", "d1"},
      {".", "d1", "d1"},
      {".hidden", "d1", "d1"},
      {"", "d1", "d1"},
      {"dir/", "d1", "d1"},
      {"x\\..", "d1", "d1"},
      {std::string("a\0b.pdf", 7), "d1", "d1"},
      // The id stands in, but never as a path either.
      {"..", "../../etc/x", "_.._.._etc_x"},
      {"", "a/b", "a_b"},
      {"", ".profile", "_.profile"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::saveName(c.served, c.id), c.want) << c.served;
}

TEST(Files, TargetIsTheNameHereOrInsideAFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("files-" + std::to_string(::getpid()));
  // The folder has to exist before the calls, since that is what tells it from a new file name:
  // the existing folder gets `bill.pdf` added, while `new.pdf`, which is not there, is taken as
  // the file itself.
  std::filesystem::create_directories(dir);
  EXPECT_EQ(files::targetPath("", "bill.pdf"), "bill.pdf");
  EXPECT_EQ(files::targetPath(dir.string(), "bill.pdf"), (dir / "bill.pdf").string());
  EXPECT_EQ(files::targetPath((dir / "new.pdf").string(), "bill.pdf"), (dir / "new.pdf").string());
  std::filesystem::remove_all(dir);
}

// The action is looked at first: `skip` gives `not recorded` even with recordAs set to income. A
// missing or blank income kind reads as `other`, and an empty or unknown recordAs as `expense`.
TEST(Imports, LineType) {
  struct Case {
    std::string line, want;
  };
  // The escape character in Ana's label is dropped while the visible `[2J` stays, so printing the
  // line cannot clear the terminal.
  const Case cases[] = {
      {R"({"action": "skip", "recordAs": "income"})", "not recorded"},
      {R"({"action": "add", "recordAs": "income", "incomeKind": "rent"})", "income (rent)"},
      {R"({"action": "add", "recordAs": "income", "incomeKind": "  "})", "income (other)"},
      {R"({"action": "add", "recordAs": "income"})", "income (other)"},
      {R"({"action": "look", "recordAs": "repayment", "personLabel": "Ana\u001b[2J"})",
       "repayment (Ana[2J)"},
      {R"({"action": "add", "recordAs": "lent", "personLabel": "Bob"})", "lent (Bob)"},
      {R"({"action": "match", "recordAs": ""})", "expense"},
      {R"({"action": "add", "recordAs": "gift"})", "expense"},
  };
  for (const Case& c : cases) {
    auto v = jsonx::Decode(c.line);
    // Stops the test here on bad JSON, since the next line dereferences the result.
    ASSERT_TRUE(v) << c.line;
    EXPECT_EQ(imports::lineType(*v), c.want) << c.line;
  }
}

// The texts each command prints for the service's answers, in this process.
TEST(FilesAndImports, PrintedAnswers) {
  // Output and error text are kept apart because notes about an empty result go to the error
  // stream, leaving standard output empty.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> routes;
    std::string out, err;
  };
  // Spliced into both the list and the show answers. Sizes count in thousands: 2500 prints as 2.5
  // KB, where steps of 1024 would give 2.4. Null and empty fields print as a dash.
  const std::string doc = R"({"id": "0123456789ab", "filename": "scan.pdf", "title": "",
      "docType": "", "format": "pdf", "status": "ready", "textStatus": "processing",
      "size": 2500, "storedSize": 1200, "pages": null, "createdAt": "2026-01-02T03:04:05Z"})";
  // The limit in each route follows the command line, 50 by default and 1 with `--limit 1`. The
  // last two cases differ in the status: `discarded` is added to the message, an empty one is left
  // out with its separator. Passing --yes answers the confirmation in advance.
  const Case cases[] = {
      {{"imports"},
       {{"GET imports?limit=50", R"({"items": [], "nextCursor": ""})"}},
       "",
       "No statement imports yet. Import one with: budgora ask \"import this statement\" "
       "--attach bill.pdf\n"},
      {{"files"}, {{"GET documents?limit=50", R"({"items": []})"}}, "", "No files match.\n"},
      // Ready but its text is not: both said; no total is a dash; the next page named.
      {{"files", "list", "--limit", "1"},
       {{"GET documents?limit=1", R"({"items": [)" + doc + R"(], "nextCursor": "c2"})"}},
       "NAME      TYPE  DATE  ISSUER  TOTAL    SIZE  STATUS                 ID\n"
       "scan.pdf  —     —     —           —  2.5 KB  ready/text processing  0123456789ab\n"
       "more: --cursor c2 (or --all)\n",
       ""},
      {{"files", "show", "0123456789ab"},
       {{"GET documents/0123456789ab", R"({"document": )" + doc + "}"}},
       "Name    scan.pdf\nTitle   —\nType    — · pdf\nDate    —\nIssuer  —\n"
       "Size    2.5 KB (stored 1.2 KB)\nStatus  ready · text processing\nPages   —\n"
       "Added   2026-01-02T03:04:05Z\nID      0123456789ab\n",
       ""},
      {{"files", "text", "a", "b"},
       {{"POST documents/texts", R"({"items": [], "remaining": []})"}},
       "",
       "No text is ready for these files (see `budgora files show <id>`).\n"},
      {{"imports", "undo", "i1", "--yes"},
       {{"POST imports/i1/undo", R"({"import": {"id": "i1", "status": "discarded"}})"}},
       "Undone · status discarded\n",
       ""},
      {{"imports", "delete-file", "i1", "--yes"},
       {{"DELETE imports/i1/file", R"({"import": {"id": "i1", "status": ""}})"}},
       "Deleted the file\n",
       ""},
  };
  for (const Case& c : cases) {
    InProcess p;
    p.routes = c.routes;
    // Having nothing to show is still a success, so the empty answers expect 0 as well.
    EXPECT_EQ(p.run(c.args), 0) << c.args[0] << " " << p.err;
    EXPECT_EQ(p.out, c.out) << c.args.back();
    EXPECT_EQ(p.err, c.err) << c.args.back();
  }
}

}  // namespace
}  // namespace budgora::cmd
