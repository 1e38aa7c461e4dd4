// Files into a chat through the in-process seam: only regular files are read,
// and a file that cannot be sent is refused before its upload request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cmd/chats/chats.h"
#include "unit/inprocess.h"
#include "unit/printing.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// A temporary directory that lives as long as the object. Paths made from it are valid only until
// the end of the test that holds it.
struct Dir {
  std::filesystem::path path;
  Dir() {
    // mkdtemp writes the unique name over the Xs in place, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/budgora-chats-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the link to /dev/zero
  // made below is removed and the device is left alone.
  ~Dir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string p = (path / name).string();
    // The unnamed stream closes at the end of this statement, so the bytes are on file before the
    // path is handed out. Binary mode keeps the count exact, which the size test relies on.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

const std::string kReady = R"({"attachment":{"id":"A1","status":"ready"}})";

// Both ways to send a file, `chats attach` and `ask --attach`, must refuse the same four paths
// with the same reason. All four end in .csv, so the name cannot be what gets them refused.
TEST(ChatsAttach, OnlyRegularFilesAreRead) {
  Dir d;
  // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
  // of failing it.
  const std::string fifo = (d.path / "pipe.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (d.path / "zero.csv").string();
  // The link leads to a device that never ends, so the check has to look at the target of the link
  // and not at its name.
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string folder = (d.path / "folder.csv").string();
  std::filesystem::create_directory(folder);
  const std::string missing = (d.path / "missing.csv").string();

  struct Case {
    std::string path, why;
  };
  const std::vector<Case> cases = {
      {fifo, "not a regular file"},
      {zero, "not a regular file"},
      {folder, "is a directory"},
      {missing, "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const bool asking : {false, true}) {
      SCOPED_TRACE(c.path + (asking ? " (ask)" : " (attach)"));
      InProcess p;
      // The upload would succeed if it were tried, so the refusal has to come from the check on
      // the file and not from a failed request.
      p.routes = {{"POST chat/attachments", kReady}};
      const std::vector<std::string> args =
          asking ? std::vector<std::string>{"ask", "--attach", c.path, "read it"}
                 : std::vector<std::string>{"chats", "attach", c.path, "--chat", "C1"};
      EXPECT_EQ(p.run(args), 2) << p.err;
      // Attach puts the path before the reason, as it can take several files: "budgora: P: cannot
      // read P: is a directory". Ask leaves that prefix out: "budgora: cannot read P: is a
      // directory".
      EXPECT_NE(p.err.find("budgora: " + (asking ? "" : c.path + ": ") + "cannot read " + c.path +
                           ": " + c.why + "\n"),
                std::string::npos)
          << p.err;
      // The message after << is evaluated only when the check fails, and then sent has an element,
      // so front() is valid there.
      EXPECT_TRUE(p.sent.empty()) << p.sent.front().url;
    }
  }
}

// A link is followed to its regular file and sent, unlike the link to a device above. An empty
// file is also accepted: zero bytes is no reason to refuse it here.
TEST(ChatsAttach, RegularFilesAndLinksToThemAreSent) {
  Dir d;
  const std::string csv = d.file("st.csv", "date,description,amount\n");
  const std::string link = (d.path / "link.csv").string();
  std::filesystem::create_symlink(csv, link);
  const std::string empty = d.file("empty.csv", "");
  for (const std::string& path : {csv, link, empty}) {
    SCOPED_TRACE(path);
    InProcess p;
    p.routes = {{"POST chat/attachments", kReady}};
    EXPECT_EQ(p.run({"chats", "attach", path, "--chat", "C1"}), 0) << p.err;
    // This must stop the test on failure, because sent[0] is read next.
    ASSERT_EQ(p.sent.size(), 1u);
    EXPECT_TRUE(p.sent[0].url.ends_with("/api/v1/chat/attachments"));
    EXPECT_NE(p.out.find(" is ready · attachment A1\nchat_id C1\n"), std::string::npos) << p.out;
  }
}

// The size bound holds for what is read, not only for the size seen first.
TEST(ChatsAttach, TheBoundIsExact) {
  Dir d;
  // 4 << 20 is 4194304 bytes, the largest size accepted; the next file has one byte more, 4194305,
  // and must be refused.
  const std::string at = d.file("at.csv", std::string(size_t{4} << 20, 'a'));
  const std::string over = d.file("over.csv", std::string((size_t{4} << 20) + 1, 'a'));
  InProcess p;
  p.routes = {{"POST chat/attachments", kReady}};
  // Both files go in one command: the first is uploaded, the second is refused, and the run ends
  // with 1. One bad file does not hold back the good one, hence the single request.
  EXPECT_EQ(p.run({"chats", "attach", at, over, "--chat", "C1"}), 1) << p.err;
  EXPECT_EQ(p.sent.size(), 1u);
  EXPECT_NE(p.err.find("over.csv is over 4 MB, the chat's limit"), std::string::npos) << p.err;
}

}  // namespace

namespace {

using Routes = std::vector<std::pair<std::string, std::string>>;

// Holds two special cases for the table: the line break in the preview is printed as a space, and
// the running turn adds "replying…" after the title.
const std::string kRent =
    R"({"id": "c1", "title": "Rent", "last_message_at": "2020-06-15T12:00:00Z",
        "preview": "When is it\ndue?", "has_running_turn": true})";
// A title of spaces alone counts as no title and is printed as "(untitled)".
const std::string kBlank =
    R"({"id": "c2", "title": "  ", "last_message_at": "2020-06-14T08:00:00Z", "preview": "hi"})";
const std::string kBread =
    R"({"id": "c3", "title": "Bread", "last_message_at": "2020-06-13T08:00:00Z", "preview": "2"})";

// Builds one page of the chat list from ready-made JSON items. An empty next gives "next_cursor":
// null, which marks the last page; "k2" gives "next_cursor": "k2". Nothing is escaped, so a cursor
// must not hold quotes or backslashes.
std::string page(const std::vector<std::string>& items, const std::string& next) {
  std::string out = R"({"items": [)";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + R"(], "next_cursor": )" + (next.empty() ? "null" : "\"" + next + "\"") + "}";
}

// One successful command: the replies it may get, the requests it must send, and its full output.
// err is empty unless a case sets it, so an unexpected word on stderr fails the case.
struct Case {
  std::vector<std::string> args;
  Routes routes;
  std::vector<std::string> sent;
  std::string out, err = "";
};

// For commands that succeed: each case gets its own InProcess, must exit 0, and is compared
// exactly on requests, stdout and stderr. Refusals and failures are tested separately below.
void runAll(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = k.routes;
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
    EXPECT_EQ(p.out, k.out);
    EXPECT_EQ(p.err, k.err);
  }
}

const std::string kTwoChats =
    "TITLE           LAST                  PREVIEW          ID\n"
    "Rent replying…  2020-06-15T12:00:00Z  When is it due?  c1\n"
    "(untitled)      2020-06-14T08:00:00Z  hi               c2\n";

// The list gathers pages until it has --limit chats, and the group command
// and `list` read one pair of flags.
TEST(ChatsGroup, ListsGatherPagesUpToTheLimit) {
  // With --limit 2 the first page brings one chat and the second brings two more. That makes
  // three, so Bread is cut off and k3 is not followed; its route is here, but the expected
  // requests stop at k2.
  const Routes twoAtATime = {
      {"GET chat/sessions?limit=2", page({kRent}, "k2")},
      {"GET chat/sessions?limit=2&cursor=k2", page({kBlank, kBread}, "k3")},
      {"GET chat/sessions?limit=2&cursor=k3", page({kBread}, "")},
  };
  // The page offers a cursor, but one chat already meets --limit 1, so a second request would be a
  // failure.
  const Routes one = {{"GET chat/sessions?limit=1", page({kBread}, "k2")}};
  runAll({
      {{"chats"},
       {{"GET chat/sessions?limit=15", page({kRent, kBlank}, "")}},
       {"GET chat/sessions?limit=15"},
       kTwoChats},
      {{"chats", "--limit", "2"},
       twoAtATime,
       {"GET chat/sessions?limit=2", "GET chat/sessions?limit=2&cursor=k2"},
       kTwoChats},
      {{"chats", "list", "--limit", "1"},
       one,
       {"GET chat/sessions?limit=1"},
       "TITLE  LAST                  PREVIEW  ID\nBread  2020-06-13T08:00:00Z  2        c3\n"},
      {{"chats", "--limit", "1", "list"},
       one,
       {"GET chat/sessions?limit=1"},
       "TITLE  LAST                  PREVIEW  ID\nBread  2020-06-13T08:00:00Z  2        c3\n"},
      {{"chats", "list"},
       {{"GET chat/sessions?limit=15", page({}, "")}},
       {"GET chat/sessions?limit=15"},
       "",
       "No chats yet. Start one: budgora ask \"how am I doing this month?\"\n"},
  });
}

// --all follows every cursor, --limit at a time, into one document with the
// chats' own keys and no cursor of its own.
TEST(ChatsGroup, AllPagesAsOneDocument) {
  // Here --limit is only the page size: with 1 chat a page, the three chats take three requests,
  // and none is cut off as it would be without --all.
  InProcess p;
  p.routes = {
      {"GET chat/sessions?limit=1", page({kRent}, "k2")},
      {"GET chat/sessions?limit=1&cursor=k2", page({kBlank}, "k3")},
      {"GET chat/sessions?limit=1&cursor=k3", page({kBread}, "")},
  };
  ASSERT_EQ(p.run({"--json", "chats", "--all", "--limit", "1"}), 0) << p.err;
  EXPECT_EQ(p.sent.size(), 3u);
  auto doc = jsonx::DecodeExact(p.out);
  ASSERT_TRUE(doc) << p.out;
  const jsonx::Object* top = doc->asObject();
  ASSERT_NE(top, nullptr);
  // A single key at the top means that items is all there is; a next_cursor left over from a page
  // would make it two.
  EXPECT_EQ(top->size(), 1u) << p.out;
  const jsonx::Array& items = jsonx::List(*doc, "items");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(jsonx::Str(items[0], "id"), "c1");
  EXPECT_EQ(jsonx::Str(items[2], "id"), "c3");
  EXPECT_TRUE(jsonx::Bool(items[0], "has_running_turn"));
}

// Ids and search text are escaped before they enter the URL: c/1 becomes c%2F1, and "a&limit=1"
// becomes a%26limit%3D1 instead of adding a second limit. In the two-chat delete, the expected
// requests list c%2F2 before c1, while stdout keeps the order of the arguments.
TEST(ChatsGroup, ShowSearchRenameDelete) {
  // Text from the server loses its control characters: the escape before "[2J" and the bell in
  // a.csv are gone from the output. A blank filename falls back to name, giving bill.pdf, and the
  // import link becomes a command the user can run.
  const std::string messages = R"({"thread": {"title": "Rent\u001b[2J"}, "items": [
      {"role": "user", "created_at": "2020-06-15T12:00:00Z", "content": "see the bill",
       "attachments": [{"filename": " ", "name": "bill.pdf"}, {"filename": "a\u0007.csv"}]},
      {"role": "assistant", "created_at": "2020-06-15T12:00:05Z",
       "content": "Ready:\nbudgora://import/0123456789abcdef0123456789abcdef0123\nDone."}]})";
  // The empty title is shown as "(untitled)", and the line break in the snippet becomes a space so
  // that each match stays on one line.
  const std::string matches = R"({"items": [{"thread": {"title": "", "id": "c1"}, "matches": [
      {"role": "user", "snippet": "when is rent\ndue"}, {"role": "assistant", "snippet": "the 1st"}]}]})";
  runAll({
      {{"chats", "show", "c/1", "--limit", "1000"},
       {{"GET chat/sessions/c%2F1/messages?limit=1000", messages}},
       {"GET chat/sessions/c%2F1/messages?limit=1000"},
       "Rent[2J\n"
       "\n"
       "You (2020-06-15T12:00:00Z):\n"
       "[file: bill.pdf]\n"
       "[file: a.csv]\n"
       "see the bill\n"
       "\n"
       "Budgora (2020-06-15T12:00:05Z):\n"
       "Ready:\n"
       "Review the import: budgora imports show 0123456789abcdef0123456789abcdef0123\n"
       "Done.\n"},
      {{"chats", "show", "c1"},
       {{"GET chat/sessions/c1/messages?limit=100", R"({"thread": {}, "items": []})"}},
       {"GET chat/sessions/c1/messages?limit=100"},
       "(untitled)\n"},
      {{"chats", "search", "rent", "due", "--limit", "50"},
       {{"GET chat/search?q=rent+due&limit=50", matches}},
       {"GET chat/search?q=rent+due&limit=50"},
       "(untitled)  c1\n  user: when is rent due\n  assistant: the 1st\n"},
      {{"chats", "search", "a&limit=1"},
       {{"GET chat/search?q=a%26limit%3D1&limit=8", R"({"items": []})"}},
       {"GET chat/search?q=a%26limit%3D1&limit=8"},
       "",
       "No messages match.\n"},
      {{"chats", "rename", "c1", "Flat share"},
       {{"PATCH chat/sessions/c1", R"({"id": "c1", "title": "Flat\u0007 share"})"}},
       {R"(PATCH chat/sessions/c1 {"title":"Flat share"})"},
       "Renamed to Flat share\n"},
      {{"chats", "rm", "c1", "c/2", "--yes"},
       {{"DELETE chat/sessions/c1", R"({"ok": true})"},
        {"DELETE chat/sessions/c%2F2", R"({"ok": true})"}},
       {"DELETE chat/sessions/c%2F2", "DELETE chat/sessions/c1"},
       "Deleted chat c1\nDeleted chat c/2\n"},
  });
}

// A delete reports every id: the ones deleted, then each failure, and the run
// fails without hiding what did go.
TEST(ChatsGroup, ADeleteThatPartlyFails) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    InProcess p;
    p.routes = {{"DELETE chat/sessions/c1", R"({"ok": true})"}};
    // Only c2 fails. Both requests must still be sent, so the failure of one id does not stop the
    // other.
    p.failing = {{"DELETE chat/sessions/c2", {404, R"({"error": {"message": "no such chat"}})"}}};
    std::vector<std::string> args = {"chats", "delete", "c1", "c2", "--yes"};
    if (json) args.insert(args.begin(), "--json");
    EXPECT_EQ(p.run(args), 1) << p.err;
    EXPECT_EQ(p.sent.size(), 2u);
    if (!json) {
      EXPECT_EQ(p.out, "Deleted chat c1\n");
      EXPECT_NE(p.err.find("c2: no such chat"), std::string::npos) << p.err;
      // Text output is not JSON, so the checks on the document below apply to the --json round
      // alone.
      continue;
    }
    auto doc = jsonx::DecodeExact(p.out);
    ASSERT_TRUE(doc) << p.out;
    ASSERT_EQ(jsonx::List(*doc, "deleted").size(), 1u) << p.out;
    EXPECT_EQ(jsonx::Str(*doc, "deleted", 0, "id"), "c1");
    EXPECT_FALSE(jsonx::Bool(*doc, "ok"));
    EXPECT_EQ(jsonx::Str(*doc, "failed", 0, "id"), "c2");
    EXPECT_EQ(jsonx::Str(*doc, "failed", 0, "error", "message"), "no such chat") << p.out;
  }
}

// Every check runs before anything is sent.
TEST(ChatsGroup, RefusalsBeforeAnyRequest) {
  // The limits 0 and 51 lie just outside the range on either side. In the delete with "..", c1 is
  // a good id and --yes is given, yet one bad id refuses the whole command, so c1 is not deleted
  // either.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"chats", "--limit", "0"}, "--limit must be 1-50"},
      {{"chats", "--limit", "51"}, "--limit must be 1-50"},
      {{"chats", "list", "--limit", "51", "--all"}, "--limit must be 1-50"},
      {{"chats", "delete", "c1", "c2"}, "Delete 2 chat(s) for good? (pass --yes to confirm)"},
      {{"chats", "delete", "c1", "..", "--yes"}, "invalid id \"..\""},
      {{"chats", "show", " "}, "invalid id"},
      {{"chats", "rename", "c1"}, "accepts 2 arg(s), received 1"},
      {{"chats", "search"}, "requires at least 1 arg(s), only received 0"},
      {{"chats", "list", "extra"}, "unknown command \"extra\""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    // No routes are set, since a refused command must not reach the point of needing a reply.
    InProcess p;
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_TRUE(p.sent.empty());
  }
}

// The main request's failure is the command's, with --json as the error
// document alone.
TEST(ChatsGroup, TheRequestsFailureIsTheCommands) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"chats", "show", "c9"}, {"--json", "chats", "show", "c9"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    InProcess p;
    p.failing = {{"GET chat/sessions/c9/messages?limit=100",
                  {404, R"({"error": {"message": "no such chat"}})"}}};
    EXPECT_EQ(p.run(args), 1);
    EXPECT_NE(p.err.find("no such chat"), std::string::npos) << p.err;
    // Without --json the reason is on stderr alone and stdout stays empty, so a script reading
    // stdout does not take an error for a chat.
    if (args[0] == "--json") {
      auto doc = jsonx::DecodeExact(p.out);
      ASSERT_TRUE(doc) << p.out;
      EXPECT_FALSE(jsonx::IsNull(*doc, "error")) << p.out;
    } else {
      EXPECT_EQ(p.out, "");
    }
  }
}

// At a colour terminal: a running reply in yellow, times as a person reads
// them, a match's title bold and its id dim.
TEST(ChatsPrinters, Colour) {
  Printing s(true);
  // The expected text is built with the same terminal object the printer uses, so the test does
  // not spell out escape codes.
  const ui::Term& t = s.a.out;
  auto doc = jsonx::DecodeExact(page({kRent}, ""));
  ASSERT_TRUE(doc);
  chats::printChats(kit::screen(s.a), *doc, {});
  EXPECT_NE(s.out.str().find("Rent " + t.Yellow("replying…")), std::string::npos) << s.out.str();
  // The chat's time is noon UTC, so the day stays June 15 at any offset of less than twelve hours.
  EXPECT_NE(s.out.str().find("Jun 15, 2020"), std::string::npos) << s.out.str();
  EXPECT_EQ(s.out.str().find("2020-06-15T"), std::string::npos) << s.out.str();

  // A second Printing keeps this output apart from the list above, which lets the last check
  // compare the whole text.
  Printing m(true);
  auto found = jsonx::DecodeExact(
      R"({"items": [{"thread": {"title": "Rent", "id": "c\u001b1"}, "matches": [{"role": "user", "snippet": "due"}]}]})");
  ASSERT_TRUE(found);
  chats::printMatches(kit::screen(m.a), *found, {});
  // The id holds an escape character between c and 1. It must be removed before the dim style is
  // added, leaving c1 inside the printer's own codes.
  EXPECT_EQ(m.out.str(), t.Bold("Rent") + "  " + t.Dim("c1") + "\n  " + t.Dim("user:") + " due\n");
}

// The --json document of an attach: an entry per file in input order, the
// failure as its error record, and the first failure's exit code.
TEST(ChatsAttach, DocumentKeepsInputOrder) {
  // One outcome per file, matched by index: a usage failure, a success, and a plain error that
  // names no exit code.
  std::vector<outcome> outs(3);
  outs[0].err = output::failure(output::Exit::Usage, "cannot read a.csv: missing");
  outs[1].v = jsonx::DecodeExact(R"({"id": "A2", "status": "ready"})").value();
  outs[2].err = Err("connection reset");
  const chats::attached got = chats::attachedDoc("C1", {"a.csv", "b.csv", "c.csv"}, outs);
  ASSERT_TRUE(got.firstCode);
  // Two files fail, and the code comes from a.csv because it is first in the input: the usage
  // failure's 2, whatever the plain error of c.csv would give.
  EXPECT_EQ(*got.firstCode, 2);
  const jsonx::Value doc(got.doc);
  EXPECT_EQ(jsonx::Str(doc, "chat_id"), "C1");
  const jsonx::Array& entries = jsonx::List(doc, "attachments");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(jsonx::Str(entries[0], "file"), "a.csv");
  EXPECT_FALSE(jsonx::Bool(entries[0], "ok"));
  EXPECT_EQ(jsonx::Str(entries[0], "error", "message"), "cannot read a.csv: missing");
  EXPECT_TRUE(jsonx::Bool(entries[1], "ok"));
  EXPECT_EQ(jsonx::Str(entries[1], "attachment", "id"), "A2");
  EXPECT_TRUE(jsonx::IsNull(entries[1], "error"));
  EXPECT_EQ(jsonx::Str(entries[2], "file"), "c.csv");
  EXPECT_FALSE(jsonx::Bool(entries[2], "ok"));

  // With no failure firstCode stays empty, which is different from holding a code of 0.
  std::vector<outcome> fine(1);
  fine[0].v = jsonx::DecodeExact(R"({"id": "A1"})").value();
  EXPECT_FALSE(chats::attachedDoc("C1", {"a.csv"}, fine).firstCode);
}

}  // namespace
