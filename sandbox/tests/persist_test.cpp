// The data file: what a restarted sandbox finds again, what a file that
// cannot be used does (refuses the start, stays as it was), how it is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "helpers.h"
#include "ledger_helpers.h"
#include "output/output.h"

namespace budgora::sandbox::testing {
namespace {

namespace fs = std::filesystem;

// A private directory removed at the end of the test.
struct TempDir {
  TempDir() {
    // mkdtemp writes the chosen name over the XXXXXX, so it needs the string's own writable
    // buffer. If it fails, path stays empty, which is why tests assert on the path before using
    // it.
    std::string tmpl = (fs::path(::testing::TempDir()) / "persist-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the whole test program.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  fs::path path;
};

// A file that cannot be opened reads as "", the same as an empty one, so tests that care about the
// difference ask fs::exists.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, so a sandbox
  // started on the next line sees the full text.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting makes the list comparable.
  std::sort(out.begin(), out.end());
  return out;
}

Options withData(const fs::path& file) {
  Options o;
  o.dataFile = file.string();
  return o;
}

std::vector<std::string> ids(const jsonx::Value& doc) {
  std::vector<std::string> out;
  for (const auto& item : jsonx::List(doc, "items")) out.push_back(jsonx::Str(item, "id"));
  return out;
}

// A request that got no answer returns the default Answer, so the caller's status check fails
// instead of a null result being dereferenced. A body that is not JSON leaves doc at its default
// but is still kept in body for the failure message.
Answer send(httplib::Result r) {
  Answer a;
  if (!r) return a;
  a.status = r->status;
  a.body = r->body;
  if (auto v = jsonx::Decode(r->body)) a.doc = std::move(*v);
  return a;
}

// One sandbox is filled through its seed, its tokens and its routes, then stopped; a second one on
// the same file must show the same ledger, user and sign-ins, and still accept new writes.
TEST(DataFile, ARestartedSandboxHasTheLedgerAndTheSignIns) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "state.json";

  auto sb = start(withData(file));
  ASSERT_TRUE(sb);
  ASSERT_TRUE(sb->seed(parse(R"({"user": {"name": "Kept Name", "mainCurrency": "GBP"},
      "people": [{"id": "p1", "label": "Sam"}],
      "subscriptions": [{"id": "s1", "name": "Music"}],
      "assets": [{"id": "as1", "name": "Fund", "symbol": "FND"}],
      "categories": [{"id": "k1", "name": "Other"}, {"id": "k2", "name": "Pets", "archived": true}]})")));
  // Two separate sign-ins, so that revoking one can be told apart from losing both at the restart.
  auto kept = sb->issueTokens();
  auto revoked = sb->issueTokens();
  ASSERT_TRUE(kept && revoked);
  httplib::Headers auth{{"Authorization", "Bearer " + kept->accessToken}};
  Peer peer(sb->baseURL());
  Answer a = send(peer.cli.Post(
      "/api/v1/expenses", auth,
      R"({"amount":"20","currency":"USD","description":"Books","occurredOn":"2026-03-04","note":"two"})",
      "application/json"));
  ASSERT_EQ(a.status, 201) << a.body;
  const std::string booksId = jsonx::Str(a.doc, "expense", "id");
  a = send(peer.cli.Post("/api/v1/expenses", auth,
                         R"({"amount":"3.10","description":"Tea","occurredOn":"2026-03-05"})",
                         "application/json"));
  ASSERT_EQ(a.status, 201) << a.body;
  const std::string teaId = jsonx::Str(a.doc, "expense", "id");
  // A change to a stored expense as well as new ones, so the file has to keep the edited state and
  // not the first.
  a = send(peer.cli.Patch("/api/v1/expenses/" + teaId, auth, R"({"kind":"refund"})",
                          "application/json"));
  ASSERT_EQ(a.status, 200) << a.body;
  // The refresh token is what gets revoked, but the grant's access token has to stop working too,
  // as the 401 after the restart shows.
  auto rv = peer.postForm("/api/v1/oauth/revoke", {{"token", revoked->refreshToken}});
  ASSERT_TRUE(rv && rv->status == 200);
  // The ledger is taken as text before the stop, so the comparison after the restart covers its
  // whole content.
  const std::string before = output::toJSON(sb->ledger());
  // The first sandbox is stopped and destroyed before the second starts, so two of them do not
  // share the file.
  sb->stop();
  sb.reset();

  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // Readable and writable by the owner alone, since the file holds the ledger and the sign-ins.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"state.json"});  // no temporary left
  const std::string text = readFile(file);
  for (const std::string& secret : {kept->accessToken, kept->refreshToken, revoked->accessToken})
    EXPECT_EQ(text.find(secret), std::string::npos) << "a token is kept in clear";

  sb = start(withData(file));
  ASSERT_TRUE(sb);
  EXPECT_EQ(output::toJSON(sb->ledger()), before);
  jsonx::Value ledger = sb->ledger();
  // Two new expenses and one patch make three batches; seeding and issuing tokens add none.
  EXPECT_EQ(jsonx::List(ledger, "batches").size(), 3u);
  EXPECT_EQ(jsonx::Str(sb->user(), "name"), "Kept Name");

  // A new peer is needed because the restarted sandbox has its own base URL. The access token from
  // before the restart is used unchanged.
  Peer again(sb->baseURL());
  a = send(again.cli.Get("/api/v1/expenses?owner=all", auth));
  ASSERT_EQ(a.status, 200) << a.body;
  // Newest first: tea on 5 March, then books on 4 March. This is an ASSERT because the lines below
  // pick items by index.
  ASSERT_EQ(ids(a.doc), (std::vector<std::string>{teaId, booksId}));
  const jsonx::Value& books = jsonx::List(a.doc, "items")[1];
  EXPECT_EQ(jsonx::Str(books, "originalCurrency"), "USD");
  EXPECT_EQ(jsonx::Str(books, "originalAmount"), "20.00");
  EXPECT_EQ(jsonx::Str(books, "note"), "two");
  // The post named no category; the expense was put in k1, "Other", and must still be there.
  EXPECT_EQ(jsonx::Str(books, "categoryId"), "k1");
  EXPECT_EQ(jsonx::Str(jsonx::List(a.doc, "items")[0], "kind"), "refund");
  // The refresh token still rotates; the revoked grant stays revoked.
  EXPECT_EQ(again.refresh(kept->clientId, kept->refreshToken)->status, 200);
  EXPECT_EQ(again.getAuthorized("/api/v1/me", revoked->accessToken)->status, 401);
  EXPECT_EQ(oauthError(again.refresh(revoked->clientId, revoked->refreshToken)).second,
            "invalid_grant");
  // Writes after the restart go on from the stored ones.
  a = send(again.cli.Delete("/api/v1/expenses/" + booksId, auth));
  ASSERT_EQ(a.status, 200) << a.body;
  // The delete is recorded as a batch of its own on top of the three loaded ones.
  EXPECT_EQ(jsonx::List(sb->ledger(), "batches").size(), 4u);
}

TEST(DataFile, AFileThatCannotBeUsedRefusesTheStartAndIsLeftAsItWas) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "state.json";
  // In turn: an empty file, JSON cut short, a list at the top, another version, no version, no
  // user, a negative amount, a batch with nothing but an id, a grant whose client does not exist,
  // and clients given as an object instead of a list. Being valid JSON is therefore not enough;
  // the content is checked before the start succeeds.
  const std::string cases[] = {
      "",
      "{\"version\": 1, \"user\": {}, \"ledger\": {}",
      "[]",
      R"({"version": 2, "user": {}, "ledger": {}})",
      R"({"user": {}, "ledger": {}})",
      R"({"version": 1, "ledger": {}})",
      R"({"version": 1, "user": {}, "ledger": {"expenses": [{"id": "x", "amount": "-1"}]}})",
      R"({"version": 1, "user": {}, "ledger": {"batches": [{"id": "b"}]}})",
      R"({"version": 1, "user": {}, "grants": [{"id": "g", "clientId": "none",
          "createdAt": "2026-01-01T00:00:00Z", "lastUsedAt": "2026-01-01T00:00:00Z",
          "refreshDigest": "", "revoked": false}], "ledger": {}})",
      R"({"version": 1, "user": {}, "clients": {}, "ledger": {}})",
  };
  for (const std::string& text : cases) {
    writeFile(file, text);
    // Sandbox::Start is called directly because the test needs the error itself.
    auto sb = Sandbox::Start(withData(file));
    ASSERT_FALSE(sb) << text;
    const std::string msg = sb.error().message();
    // The message must name the file, so the user knows which one to look at, and stay on one
    // line.
    EXPECT_NE(msg.find(file.string()), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    // Overwriting the file with a new state would destroy what the user might still repair by
    // hand.
    EXPECT_EQ(readFile(file), text);
  }
  // A directory where the file should be cannot be read either.
  auto sb = Sandbox::Start(withData(dir.path));
  ASSERT_FALSE(sb);
  EXPECT_NE(sb.error().message().find("cannot read the data file"), std::string::npos)
      << sb.error().message();
}

TEST(DataFile, AMissingFileIsMadeByTheFirstChange) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "state.json";
  auto sb = start(withData(file));
  ASSERT_TRUE(sb);
  Peer peer(sb->baseURL());
  // Starting and answering a read must leave the disk alone; the file may appear with the first
  // change.
  auto r = peer.cli.Get("/.well-known/oauth-authorization-server");
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_FALSE(fs::exists(file)) << "a read made the file";
  // A control write counts as a change as well.
  r = peer.postJSON("/__sandbox/seed", R"({"people": [{"label": "Ana"}]})");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  EXPECT_TRUE(fs::exists(file));
  auto doc = jsonx::Decode(readFile(file));
  ASSERT_TRUE(doc);
  EXPECT_EQ(jsonx::Str(*doc, "version"), "1");
  EXPECT_EQ(jsonx::Str(*doc, "ledger", "people", 0, "label"), "Ana");
}

TEST(DataFile, AFailedSaveIsToldOnceAndFailsNoRequest) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "gone" / "state.json";  // its directory does not exist
  auto sb = start(withData(file));
  ASSERT_TRUE(sb);
  // This save fails before stderr is captured, so its notice does not land in err. What is
  // captured afterwards belongs to later failures, which must stay silent.
  auto t = sb->issueTokens();  // the first failing save
  ASSERT_TRUE(t);
  ::testing::internal::CaptureStderr();
  httplib::Headers auth{{"Authorization", "Bearer " + t->accessToken}};
  Peer peer(sb->baseURL());
  for (int i = 0; i < 2; ++i) {
    auto r = peer.cli.Post("/api/v1/expenses", auth,
                           R"({"amount":"1","description":"Pen","occurredOn":"2026-03-04"})",
                           "application/json");
    // The write is answered with 201 although it cannot reach the disk: the request is judged by
    // the ledger in memory.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201) << r->body;
  }
  // Stopped before the captured text is fetched, so a notice printed during the stop would be
  // caught as well.
  sb->stop();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "") << "the failure was told again";
  // A save does not create the missing directory.
  EXPECT_FALSE(fs::exists(file.parent_path()));

  // Once saves work again, a new failure is told again.
  fs::create_directory(file.parent_path());
  ::testing::internal::CaptureStderr();
  // This is a new sandbox, and its directory exists now, so the first tokens are saved without a
  // notice.
  sb = start(withData(file));
  ASSERT_TRUE(sb);
  ASSERT_TRUE(sb->issueTokens());
  EXPECT_TRUE(fs::exists(file));
  // Removing the directory under the running sandbox makes both following saves fail; the single
  // newline counted below shows that two failures give one notice.
  fs::remove_all(file.parent_path());
  ASSERT_TRUE(sb->issueTokens());
  ASSERT_TRUE(sb->issueTokens());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find("cannot save the data file " + file.string()), std::string::npos) << told;
}

// What a kill leaves: the snapshot of the run's first save and the journal of
// every write after it, its last line possibly cut. Copied while the sandbox
// runs, so that no orderly stop folds the journal in.
TEST(DataFile, AKilledRunIsReplayedFromTheJournal) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "state.json";
  const fs::path journal = dir.path / "state.json.journal";
  auto sb = start(withData(file));
  ASSERT_TRUE(sb);
  auto t = sb->issueTokens();  // the first save: a snapshot
  ASSERT_TRUE(t);
  // Kept as the state at the first save, before any expense exists. Later checks compare the file
  // with it and start new sandboxes from it.
  const std::string snapshot = readFile(file);
  httplib::Headers auth{{"Authorization", "Bearer " + t->accessToken}};
  Peer peer(sb->baseURL());
  std::vector<std::string> made;
  // The last note contains an escaped line break. The journal has to keep it escaped, or one write
  // would spread over two lines and break both the replay and the count below.
  for (const char* body :
       {R"({"amount":"4","description":"Soap","occurredOn":"2026-03-01"})",
        R"({"amount":"9.90","currency":"USD","description":"Film","occurredOn":"2026-03-02"})",
        R"({"amount":"2","description":"Gum","occurredOn":"2026-03-03","note":"line\nbreak"})"}) {
    Answer a = send(peer.cli.Post("/api/v1/expenses", auth, body, "application/json"));
    ASSERT_EQ(a.status, 201) << a.body;
    made.push_back(jsonx::Str(a.doc, "expense", "id"));
  }
  // With the patch and the delete, the journal holds changed and removed expenses besides new
  // ones, so a replay that merely added records would give a different ledger.
  ASSERT_EQ(send(peer.cli.Patch("/api/v1/expenses/" + made[1], auth, R"({"kind":"refund"})",
                                "application/json"))
                .status,
            200);
  ASSERT_EQ(send(peer.cli.Delete("/api/v1/expenses/" + made[0], auth)).status, 200);
  ASSERT_TRUE(sb->seed(parse(R"({"people": [{"id": "p1", "label": "Sam"}]})")));
  ASSERT_TRUE(sb->issueTokens());
  EXPECT_EQ(readFile(file), snapshot) << "a write rewrote the snapshot";
  const std::string written = readFile(journal);
  // The seven writes are three posts, the patch, the delete, the seed and the second issue of
  // tokens. With the header that makes eight lines.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 7)
      << written;  // a header and one line a write
  struct stat info {};
  ASSERT_EQ(stat(journal.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(written.find(t->accessToken), std::string::npos) << "a token is kept in clear";
  // Taken after the last write and while the sandbox still runs; this is the state a replay has to
  // reach.
  const std::string want = output::toJSON(sb->ledger());
  const jsonx::Value user = sb->user();

  // The copies go to a second directory because the first sandbox is still running on its own
  // files.
  TempDir after;
  ASSERT_FALSE(after.path.empty());
  const fs::path copy = after.path / "state.json";
  // A record broken off inside a key and without a newline, as when the process dies in the middle
  // of a write. The replay must drop it, so the expected ledger is the same as without it.
  const std::string cut = R"({"expenses": {"put": [{"id": "x", "amou)";
  // Both files are written anew for each tail, since the stop at the end of a pass replaces the
  // snapshot and removes the journal.
  for (const std::string& tail : {std::string(), cut}) {
    writeFile(copy, snapshot);
    writeFile(after.path / "state.json.journal", written + tail);
    auto again = start(withData(copy));
    ASSERT_TRUE(again) << "tail " << tail;
    EXPECT_EQ(output::toJSON(again->ledger()), want) << "tail " << tail;
    EXPECT_EQ(again->user(), user);
    // The replayed sign-in still works.
    Peer p2(again->baseURL());
    EXPECT_EQ(p2.cli.Get("/api/v1/me", auth)->status, 200);
    again->stop();
    // The stop folds the journal into a new snapshot.
    EXPECT_EQ(entries(after.path), std::vector<std::string>{"state.json"});
  }

  // A line that is whole but not JSON is damage no crash makes: the start is refused.
  writeFile(copy, snapshot);
  // Unlike the cut tail, this line ends in a newline, so it counts as complete and cannot be
  // dropped as an unfinished write.
  writeFile(after.path / "state.json.journal", written + "{oops}\n");
  auto refused = Sandbox::Start(withData(copy));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("line 9"), std::string::npos)
      << refused.error().message();
  // The refusal leaves the snapshot as it was, without a partly replayed state written over it.
  EXPECT_EQ(readFile(copy), snapshot);
  // A journal of another snapshot is not replayed over this one.
  writeFile(copy, snapshot);
  std::string other = written;
  // The 15 characters replaced are the quoted key (12) plus the colon, the space and the opening
  // quote. This puts an x in front of the value, so the journal no longer names this snapshot's
  // generation while the rest stays intact.
  other.replace(other.find("\"generation\""), 15, "\"generation\": \"x");
  writeFile(after.path / "state.json.journal", other);
  auto stale = start(withData(copy));
  ASSERT_TRUE(stale);
  // The snapshot predates the three posts, so an empty list shows that none of the journal was
  // applied. The start itself succeeds, unlike with a damaged line.
  EXPECT_TRUE(jsonx::List(stale->ledger(), "expenses").empty());
  stale->stop();
  sb->stop();
}

// A data file from before the journal (no "generation") loads as it did.
TEST(DataFile, AWholeFileWithoutJournalStillLoads) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "state.json";
  // The top level has no "generation" and there is no journal beside the file, so the ledger must
  // come from this text alone.
  writeFile(file,
            R"({"version": 1, "user": {"id": "u1", "email": "a@b.test", "mainCurrency": "EUR"},
      "clients": [], "grants": [], "accessTokens": [],
      "ledger": {"people": [{"id": "p1", "label": "Sam"}], "lastStamp": 5,
        "expenses": [{"id": "e1", "amount": "3.00", "description": "Tea", "occurredOn": "2026-01-02",
                      "createdAt": "2026-01-02T10:00:00Z"}]}})");
  auto sb = start(withData(file));
  ASSERT_TRUE(sb);
  const jsonx::Value ledger = sb->ledger();
  ASSERT_EQ(jsonx::List(ledger, "expenses").size(), 1u);
  EXPECT_EQ(jsonx::Str(jsonx::List(ledger, "expenses")[0], "description"), "Tea");
  EXPECT_EQ(jsonx::Str(jsonx::List(ledger, "people")[0], "label"), "Sam");
  ASSERT_TRUE(sb->issueTokens());  // the first save writes a snapshot that names its journal
  // The old file is brought to the new form by the first change, not by loading it.
  EXPECT_NE(readFile(file).find("\"generation\""), std::string::npos);
  sb->stop();
}

}  // namespace
}  // namespace budgora::sandbox::testing
