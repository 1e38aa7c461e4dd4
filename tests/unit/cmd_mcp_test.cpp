// The pure parts of the MCP server: framing, message classification, the
// revisions, which tools are served with which annotations, the tool-list
// pages, the shapes of tool results, and the writer that gives up on a
// client that stopped reading; then the server itself against a stub service.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "cmd/mcp/mcp.h"
#include "cmd/mcp/server.h"
#include "httpclient/httpclient.h"
#include "output/output.h"
#include "unit/inprocess.h"

using namespace budgora;
using namespace budgora::cmd::mcp;

namespace {

// One chunk can complete several lines or none, so the lines are gathered through the callback.
// finish() is left to the caller: an unended last line stays in the reader.
std::vector<LineReader::Line> linesOf(LineReader& r, const std::vector<std::string>& chunks) {
  std::vector<LineReader::Line> out;
  for (const std::string& c : chunks) r.feed(c, [&](LineReader::Line l) { out.push_back(l); });
  return out;
}

// A text that does not decode is recorded as a failure and gives a null value, so the test can go
// on.
jsonx::Value json(std::string_view text) {
  auto v = jsonx::DecodeExact(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonx::Value();
}

// Returns the decoded tools together with the text they came from. The text is moved only after
// decoding has used it.
cmd::agents::Catalogue catalogue(std::string body) {
  auto tools = cmd::agents::decodeTools(body);
  EXPECT_TRUE(tools) << body;
  return {tools ? *tools : std::vector<cmd::agents::Tool>{}, std::move(body)};
}

std::vector<std::string> names(const std::vector<Served>& tools) {
  std::vector<std::string> out;
  for (const Served& t : tools) out.push_back(t.name);
  return out;
}

// Three tools of the service: one it describes itself as read-only, one the
// program knows, one nobody knows; and one it cannot run here.
const std::string kCatalogue = R"({"tools": [
  {"name": "peek", "description": "Look.", "input_schema": {"type": "object",
     "properties": {"z": {"type": "string"}, "a": {"type": "integer"}}},
   "requires": null, "available": true, "annotations": {"readOnlyHint": true, "destructiveHint": true}},
  {"name": "delete_expense", "description": "Delete.", "input_schema": {"type": "object"},
   "requires": null, "available": true},
  {"name": "mystery", "description": "Who knows.", "input_schema": null, "requires": null, "available": true},
  {"name": "read_attachment", "description": "Read.", "input_schema": {"type": "object"},
   "requires": "chat_attachment", "available": false}
]})";

}  // namespace

TEST(MCPLineReader, CutsLinesAcrossChunksAndDropsTheOnesTooLong) {
  // The limit is 8 bytes of text without the line ending: "12345678" just fits, and the ten digits
  // that arrive as "123456789" and "0" do not.
  LineReader r(8);
  auto got = linesOf(r, {"ab", "c\r\n12345678\n", "123456789", "0\nend\n\n", "tail"});
  // The five are "abc", the eight digits, the overlong line, "end" and the empty line. "tail" has
  // no line break yet, so it comes only from finish(), and only once.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].text, "abc");
  EXPECT_EQ(got[1].text, "12345678");
  EXPECT_FALSE(got[1].tooLong);
  EXPECT_TRUE(got[2].tooLong);
  // An overlong line is still reported, in its place in the order, but without its text.
  EXPECT_EQ(got[2].text, "");
  EXPECT_EQ(got[3].text, "end");
  EXPECT_EQ(got[4].text, "");
  auto last = r.finish();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text, "tail");
  EXPECT_FALSE(r.finish());

  // Nine bytes without a line break pass the limit of 4. Nothing is reported while the line may
  // still go on; finish() then says that it was too long.
  LineReader endless(4);
  EXPECT_TRUE(linesOf(endless, {"123456", "789"}).empty());
  auto cut = endless.finish();
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->tooLong);
}

TEST(MCPMessage, ClassifiesWhatClientsSend) {
  struct Case {
    std::string line;
    Message::Kind kind;
    // Zero stands for no error, as with requests, notifications and responses.
    int code;
    std::string id;  // compact JSON of the id answered
  };
  // The id is kept whenever it can be read, even if the rest is wrong: a message without "jsonrpc"
  // is still answered to id 4. A fraction, null or an object is no usable id and gives null.
  // 12345678901234567890 is too large for a signed 64-bit integer and must come back digit for
  // digit. A notification method that carries an id is invalid.
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":0,"method":"ping"})", Message::Kind::Request, 0, "0"},
      {R"({"jsonrpc":"2.0","id":"a b","method":"tools/list","params":{}})", Message::Kind::Request,
       0, R"("a b")"},
      {R"({"jsonrpc":"2.0","id":12345678901234567890,"method":"ping"})", Message::Kind::Request, 0,
       "12345678901234567890"},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})",
       Message::Kind::Notification, 0, "null"},
      {R"({"jsonrpc":"2.0","id":3,"result":{}})", Message::Kind::Response, 0, "3"},
      {R"({"jsonrpc":"2.0","id":1,)", Message::Kind::Invalid, kParseError, "null"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", Message::Kind::Invalid, kInvalidRequest,
       "null"},
      {R"(42)", Message::Kind::Invalid, kInvalidRequest, "null"},
      {R"({"id":4,"method":"ping"})", Message::Kind::Invalid, kInvalidRequest, "4"},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", Message::Kind::Invalid, kInvalidRequest,
       "null"},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", Message::Kind::Invalid, kInvalidRequest,
       "null"},
      {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", Message::Kind::Invalid, kInvalidRequest,
       "null"},
      {R"({"jsonrpc":"2.0","id":5,"method":7})", Message::Kind::Invalid, kInvalidRequest, "5"},
      {R"({"jsonrpc":"2.0","id":6})", Message::Kind::Invalid, kInvalidRequest, "6"},
      {R"({"jsonrpc":"2.0","id":7,"method":"ping","params":"x"})", Message::Kind::Invalid,
       kInvalidParams, "7"},
      {R"({"jsonrpc":"2.0","id":8,"method":"notifications/initialized"})", Message::Kind::Invalid,
       kInvalidRequest, "8"},
  };
  for (const Case& c : cases) {
    Message m = parseMessage(c.line);
    EXPECT_EQ(m.kind, c.kind) << c.line;
    EXPECT_EQ(m.code, c.code) << c.line;
    EXPECT_EQ(idKey(m.id), c.id) << c.line;
  }
}

TEST(MCPMessage, AnswersEchoTheIdAndStayOnOneLine) {
  Message m = parseMessage(R"({"jsonrpc":"2.0","id":"x\ny","method":"ping"})");
  // A line break inside a string stays escaped, in the id as well as in the result, because a real
  // one would cut the message in two for a reader that works by lines.
  const std::string ok = resultLine(m.id, json(R"({"text":"two\nlines"})"));
  EXPECT_EQ(ok, R"({"id":"x\ny","jsonrpc":"2.0","result":{"text":"two\nlines"}})");
  EXPECT_EQ(errorLine(jsonx::Value(), kMethodNotFound, "no", json(R"({"a":1})")),
            R"({"error":{"code":-32601,"data":{"a":1},"message":"no"},"id":null,"jsonrpc":"2.0"})");
  // The result is put in as text, so "b" stays before "a", whereas the members around it come out
  // in alphabetical order.
  EXPECT_EQ(resultLineText(json("0"), R"({"b":1,"a":2})"),
            R"({"id":0,"jsonrpc":"2.0","result":{"b":1,"a":2}})");
}

TEST(MCPProtocol, NegotiatesAndChecksTheEnvelope) {
  // A known revision is echoed. Any other offered here gets 2025-11-25, and that includes
  // 2026-07-28, which the envelope check below accepts: it is not agreed on through this
  // handshake.
  EXPECT_EQ(negotiate("2025-06-18"), "2025-06-18");
  EXPECT_EQ(negotiate("2025-11-25"), "2025-11-25");
  EXPECT_EQ(negotiate("2026-07-28"), "2025-11-25");
  EXPECT_EQ(negotiate("2024-11-05"), "2025-11-25");

  // The quotes are part of these two strings, so they can be joined straight into JSON text as
  // keys.
  const std::string version = "\"io.modelcontextprotocol/protocolVersion\"";
  const std::string caps = "\"io.modelcontextprotocol/clientCapabilities\"";
  // An empty return means that the envelope is in order; otherwise it holds the error to send.
  EXPECT_FALSE(checkEnvelope(json("{\"_meta\":{" + version + ":\"2026-07-28\"," + caps + ":{}}}")));
  // In order: no params, no _meta, no capabilities, a version that is not a string, and
  // capabilities that are an array and not an object.
  for (const std::string& params :
       {std::string("null"), std::string("{}"), "{\"_meta\":{" + version + ":\"2026-07-28\"}}",
        "{\"_meta\":{" + version + ":1," + caps + ":{}}}",
        "{\"_meta\":{" + version + ":\"2026-07-28\"," + caps + ":[]}}"}) {
    auto e = checkEnvelope(json(params));
    ASSERT_TRUE(e) << params;
    EXPECT_EQ(e->code, kInvalidParams) << params;
  }
  // This envelope is well formed and only names a revision that is not served this way, so it gets
  // a code of its own, with data from which the client can pick another.
  auto old = checkEnvelope(json("{\"_meta\":{" + version + ":\"2025-11-25\"," + caps + ":{}}}"));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->code, kUnsupportedVersion);
  EXPECT_EQ(output::toCompactJSON(old->data),
            R"({"requested":"2025-11-25","supported":["2026-07-28"]})");

  // server/discover counts as stateless without any envelope. tools/list does so only when _meta
  // names a version, whatever its value: even "x" counts here, and judging it is left to
  // checkEnvelope.
  Message discover = parseMessage(R"({"jsonrpc":"2.0","id":1,"method":"server/discover"})");
  Message legacy = parseMessage(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  Message modern = parseMessage(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\","
      "\"params\":{\"_meta\":{" +
      version + ":\"x\"}}}");
  EXPECT_TRUE(isStateless(discover));
  EXPECT_FALSE(isStateless(legacy));
  EXPECT_TRUE(isStateless(modern));
  // initialize opens a session, so it stays out of the stateless kind even with a version in its
  // _meta.
  Message handshake = parseMessage(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\","
      "\"params\":{\"_meta\":{" +
      version + ":\"2026-07-28\"}}}");
  EXPECT_FALSE(isStateless(handshake));
  // resultType belongs to the stateless answers; the handshake's answer must not carry it.
  EXPECT_EQ(jsonx::Str(discoverResult({}), "resultType"), "complete");
  EXPECT_TRUE(jsonx::IsNull(initializeResult({}, "2025-06-18"), "resultType"));
}

TEST(MCPCatalogue, AnnotationsComeFromTheEntryThenTheTableAndAreNeverGuessed) {
  // read_attachment is left out because it is not available. history and undo are not in the
  // catalogue: the server adds them after the service's tools.
  const auto tools = servedTools(catalogue(kCatalogue), Policy{});
  EXPECT_EQ(names(tools),
            (std::vector<std::string>{"peek", "delete_expense", "mystery", "history", "undo"}));
  const std::string page = toolsPageText(tools, 0, 10, false);
  auto v = json(page);
  const jsonx::Array& listed = jsonx::List(v, "tools");
  // Stops the test if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(listed.size(), 5u);
  // The entry's own word wins; a read-only tool claims nothing about destruction.
  EXPECT_EQ(output::toCompactJSON(jsonx::Get(listed[0], "annotations")),
            R"({"readOnlyHint":true})");
  // This entry has no annotations, so these come from the program's own table.
  EXPECT_EQ(output::toCompactJSON(jsonx::Get(listed[1], "annotations")),
            R"({"destructiveHint":true,"readOnlyHint":false})");
  // With neither an entry nor a row in the table, the annotations are left out, so the client is
  // told nothing unproven about the tool.
  EXPECT_TRUE(jsonx::IsNull(listed[2], "annotations"));
  // A null schema is served as the plainest object schema, so each listed tool has one.
  EXPECT_EQ(output::toCompactJSON(jsonx::Get(listed[2], "inputSchema")), R"({"type":"object"})");
  // The schema's properties stay in the service's order.
  EXPECT_NE(page.find(R"("properties":{"z":{"type":"string"},"a":{"type":"integer"}})"),
            std::string::npos);
  // All five fit on a page of ten, so no cursor follows. ttlMs is missing because the last
  // argument was false.
  EXPECT_TRUE(jsonx::IsNull(v, "nextCursor"));
  EXPECT_TRUE(jsonx::IsNull(v, "ttlMs"));
}

TEST(MCPCatalogue, PoliciesAndNamesTakenByTheService) {
  const auto cat = catalogue(kCatalogue);
  // mystery drops out along with the tools known to write: a tool whose effect is unknown does not
  // pass as read-only.
  EXPECT_EQ(names(servedTools(cat, Policy{.only = {}, .readOnly = true})),
            (std::vector<std::string>{"peek", "history"}));
  // The result follows the catalogue's order and not the order of the names given. Naming
  // read_attachment does not bring it back, because it is still unavailable.
  EXPECT_EQ(names(servedTools(cat, Policy{.only = {"undo", "mystery", "read_attachment"}})),
            (std::vector<std::string>{"mystery", "undo"}));
  // Both conditions must hold: mystery is named but not known to be read-only.
  EXPECT_EQ(names(servedTools(cat, Policy{.only = {"mystery", "peek"}, .readOnly = true})),
            (std::vector<std::string>{"peek"}));
  // The service has its own undo here. It takes the name, the server's undo is not added beside
  // it, and history still is, so no name appears twice.
  const auto own =
      servedTools(catalogue(R"({"tools":[{"name":"undo","description":"Theirs.","input_schema":{},)"
                            R"("requires":null,"available":true}]})"),
                  Policy{});
  ASSERT_EQ(names(own), (std::vector<std::string>{"undo", "history"}));
  EXPECT_EQ(own[0].origin, Origin::Service);
  // The service's entry says nothing about its effect, so it must not be taken as read-only.
  EXPECT_FALSE(own[0].effect.readOnly);
}

TEST(MCPCatalogue, PagesAndCursors) {
  const auto tools = servedTools(catalogue(kCatalogue), Policy{});
  // Five tools in pages of two. The cursor is the offset of the next tool, so the first page ends
  // with "2".
  auto first = json(toolsPageText(tools, 0, 2, true));
  EXPECT_EQ(jsonx::List(first, "tools").size(), 2u);
  EXPECT_EQ(jsonx::Str(first, "nextCursor"), "2");
  EXPECT_EQ(jsonx::Str(first, "resultType"), "complete");
  EXPECT_EQ(jsonx::Str(first, "cacheScope"), "private");
  auto offset = parseCursor(jsonx::Get(first, "nextCursor"), tools.size());
  ASSERT_TRUE(offset);
  // Offset 2 + 2 = 4 leaves only the fifth tool, undo. The page ends where the list ends, so there
  // is no further cursor.
  auto last = json(toolsPageText(tools, *offset + 2, 2, true));
  EXPECT_EQ(jsonx::Str(jsonx::List(last, "tools")[0], "name"), "undo");
  EXPECT_TRUE(jsonx::IsNull(last, "nextCursor"));
  // A missing cursor means the first page.
  EXPECT_EQ(parseCursor(jsonx::Value(), 5), size_t{0});
  // Refused are an empty string, a negative number, an offset past the five tools, trailing
  // characters, a JSON number in place of a string, and a number far out of range.
  for (const char* bad : {R"("")", R"("-1")", R"("6")", R"("2x")", "2", R"("99999999999")"})
    EXPECT_FALSE(parseCursor(json(bad), 5)) << bad;
}

TEST(MCPCatalogue, CompactKeepsStringsAsWritten) {
  // Only the blanks outside strings go. The escaped quote does not end the string, but the quote
  // after the escaped backslash does, so the blank behind it is dropped. 2.50 keeps its last zero.
  EXPECT_EQ(compactJSON("{\n  \"a b\": [1, 2.50],\n  \"c\": \"x \\\" y\\\\\" }"),
            R"({"a b":[1,2.50],"c":"x \" y\\"})");
}

TEST(MCPResults, ShapesOfToolResults) {
  // An object result is given twice, as JSON text for clients that read only text and as
  // structured content. 1.50 must keep its digits in both.
  auto written =
      toolResult(json(R"({"ok":true,"name":"add_expense","result":{"batchId":"b1","n":1.50}})"));
  EXPECT_EQ(output::toCompactJSON(written),
            R"({"content":[{"text":"{\"batchId\":\"b1\",\"n\":1.50}","type":"text"}],)"
            R"("isError":false,"structuredContent":{"batchId":"b1","n":1.50}})");
  // A string result becomes plain text without quotes. Structured content has to be an object, so
  // the string is wrapped under "result". The note about the cut is a second text block.
  auto text = toolResult(json(R"({"ok":true,"result":"hello","truncation":{"hint":"ask less"}})"));
  EXPECT_EQ(jsonx::Str(text, "content", 0, "text"), "hello");
  EXPECT_EQ(jsonx::Str(text, "content", 1, "text"), "the result was cut: ask less");
  EXPECT_EQ(jsonx::Str(text, "structuredContent", "result"), "hello");
  // A refusal is still a tool result, marked by isError. The escape character is dropped from the
  // text, which leaves "[2J", and the hint follows in brackets.
  auto refused = toolResult(json(
      R"({"ok":false,"name":"t","error":{"code":"VALIDATION","message":"bad\u001b[2J","hint":"h"}})"));
  EXPECT_TRUE(jsonx::Bool(refused, "isError"));
  EXPECT_EQ(jsonx::Str(refused, "content", 0, "text"), "t failed: bad[2J (h)");
  EXPECT_EQ(jsonx::Str(refused, "structuredContent", "error", "code"), "VALIDATION");
  auto failed = failedResult(Err::of(auth::ErrNotLoggedIn));
  EXPECT_TRUE(jsonx::Bool(failed, "isError"));
  EXPECT_NE(jsonx::Str(failed, "content", 0, "text").find("budgora login"), std::string::npos);
  // The same number that the command line uses as its exit code when there is no login.
  EXPECT_EQ(jsonx::Num(failed, "structuredContent", "error", "exit_code"), 3);
}

TEST(MCPWriter, GivesUpOnAClientThatStoppedReadingWhenTold) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<bool> give{false};
  // The writer asks this function whether to give up, so the test can let go of a blocked write
  // from outside.
  Writer w(fds[1], nullptr, [&] { return give.load(); });
  // -1 while the write is still running, then 0 for failed or 1 for written.
  std::atomic<int> outcome{-1};
  // The write needs its own thread: nobody reads the pipe, so it blocks once the pipe is full.
  std::thread t([&] { outcome = w.write(std::string(1 << 20, 'x')) ? 1 : 0; });
  // The pipe's real capacity is asked for, since it depends on the system. FIONREAD below tells
  // how many bytes are waiting, and the two being equal means the pipe is full.
  const int size = fcntl(fds[0], F_GETPIPE_SZ);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int queued = 0;
  while (queued < size && std::chrono::steady_clock::now() < end) ioctl(fds[0], FIONREAD, &queued);
  ASSERT_EQ(queued, size) << "the pipe never filled";
  // A megabyte cannot fit in the pipe: the write is still waiting.
  EXPECT_EQ(outcome.load(), -1);
  give = true;
  t.join();
  EXPECT_EQ(outcome.load(), 0);
  EXPECT_TRUE(w.broken());
  // Part of a line is already in the pipe, so another line would be joined to that remainder. The
  // writer therefore refuses everything after giving up.
  EXPECT_FALSE(w.write("more"));
  close(fds[0]);
  close(fds[1]);
}

TEST(MCPWriter, AReaderGetsEveryLineWhole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Writer w(fds[1], nullptr, [] { return false; });
  // More than four times the reader's buffer, so the line can only arrive in pieces and the test
  // shows that they join up without loss.
  const std::string big(300000, 'y');
  std::string got;
  // Reading has to run beside the writing, or a write larger than the pipe would wait for ever
  // with a writer that never gives up.
  std::thread reader([&] {
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  });
  EXPECT_TRUE(w.write(big));
  EXPECT_TRUE(w.write("short"));
  // Closing the write end makes read return 0 and ends the reader's loop, so it has to come before
  // the join.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  // The writer adds the line break itself, one for each call.
  EXPECT_EQ(got, big + "\nshort\n");
}

TEST(MCPPool, RunsAsManyAtOnceAsItsWidthAndNoMore) {
  Pool pool(2);
  std::atomic<int> running{0}, peak{0}, done{0};
  std::atomic<bool> release{false};
  // Each job stays until released, so jobs that may run together pile up and can be counted.
  auto job = [&] {
    const int now = ++running;
    // Raises the peak without a lock. If another job changed it in between, the failed exchange
    // reloads p, and the loop ends once the peak is at least this job's count.
    for (int p = peak; now > p && !peak.compare_exchange_weak(p, now);) {
    }
    while (!release) std::this_thread::yield();
    --running;
    ++done;
  };
  // A worker left idle by a first job, as after a first tool list.
  ASSERT_TRUE(pool.submit([&] { ++done; }, 0, [] { return false; }));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done < 1 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  // Five jobs for two workers: two start and hold their places, and three have to wait.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.submit(job, 10, [] { return false; }));
  while (running < 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_EQ(running.load(), 2);
  // The jobs must be released before drain(), which would otherwise wait for jobs that cannot end.
  release = true;
  pool.drain();
  // The first short job and the five held ones. Since all have run by now, the peak below covers
  // the waiting three as well.
  EXPECT_EQ(done.load(), 6);
  EXPECT_EQ(peak.load(), 2);
}

// ---- The server in-process: each tools/call message, the requests it sent
// and its answer ----

namespace {

struct Served1 {
  std::vector<std::string> sent;  // "METHOD path body", sorted
  std::string answer;             // the line that answers the call (id 2)
};

// One tool says that it is read-only and the other that it is not, so a policy can let one pass
// and refuse the other.
const char* const kTools = R"({"tools": [
    {"name": "list_things", "description": "Lists.", "input_schema": {"type": "object"},
     "annotations": {"readOnlyHint": true}, "available": true},
    {"name": "change_thing", "description": "Changes.", "input_schema": {"type": "object"},
     "annotations": {"readOnlyHint": false}, "available": true}]})";

// Runs an initialize handshake and one tools/call (id 2) on a server whose
// service answers `routes` (method + " " + path; 404 otherwise).
Served1 serveCall(const Policy& policy, const std::string& params,
                  const std::vector<std::pair<std::string, std::string>>& routes) {
  std::ostringstream stdOut, stdErr, lines;
  // The server may call the transport from its workers, so the list of requests needs a lock.
  std::mutex m;
  std::vector<std::string> sent;
  // Builds an app whose transport is the stub below. It refers to the local streams, mutex and
  // list, so they must outlive the server; they are declared before it and therefore destroyed
  // after it.
  auto makeApp = [&]() -> Result<budgora::cmd::app> {
    budgora::cmd::app a{.apiURL = "http://127.0.0.1:1",
                        .http = httpclient::Client::New("test"),
                        .store = nullptr,
                        .session = nullptr,
                        .stdOut = &stdOut,
                        .stdErr = &stdErr,
                        .out = ui::NewWithColor(stdOut, false),
                        .errs = ui::NewWithColor(stdErr, false),
                        .in = nullptr,
                        .inFd = -1,
                        .json = false,
                        .quiet = true};
    a.transport = [&](const Context&, const budgora::cmd::call& k) -> Result<budgora::cmd::Answer> {
      std::lock_guard lock(m);
      // Keeps what follows "/api/v1/", which is 8 characters long: a URL ending in
      // /api/v1/chat/tools gives "GET chat/tools". The URL must contain that part for this to
      // hold.
      const std::string key = k.method + " " + k.url.substr(k.url.find("/api/v1/") + 8);
      // Recorded before the routes are searched, so a request that gets no answer counts too. The
      // body goes only into the record; routes match on method and path alone.
      sent.push_back(key + (k.body ? " " + budgora::cmd::InProcess::oneLine(*k.body) : ""));
      for (const auto& [route, body] : routes)
        if (route == key) return budgora::cmd::Answer{body, {}, 200};
      return fail(output::failure(output::Exit::Failed, "not found: " + key));
    };
    return a;
  };
  auto c = budgora::cmd::Command::make("mcp", "");
  Options o;
  o.policy = policy;
  o.concurrency = 2;
  // There is no descriptor here: the answers go to the string stream, where they can be read back.
  Writer out(-1, &lines, [] { return false; });
  Server server(Context::background(), makeApp, *c, o, out, [] { return false; });
  // The order matters: the session is opened and confirmed before the call is sent, and the call
  // alone has id 2.
  for (const std::string& line :
       {std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{)"
                    R"("protocolVersion":"2025-06-18","capabilities":{},)"
                    R"("clientInfo":{"name":"t","version":"1"}}})"),
        std::string(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"),
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":)" + params + "}"})
    server.handle({line, false});
  // The call may still be running on a worker. Only after the drain are the answer and the list of
  // requests complete, and the list can be read without the lock.
  server.drain();
  Served1 got;
  std::istringstream in(lines.str());
  for (std::string line; std::getline(in, line);)
    if (line.find(R"("id":2)") != std::string::npos) got.answer = line;
  // Sorted so that the comparison does not depend on the order in which requests were sent.
  std::sort(sent.begin(), sent.end());
  got.sent = sent;
  return got;
}

}  // namespace

TEST(MCPServer, EachCallSendsWhatItShouldAndNoMore) {
  const std::pair<std::string, std::string> catalogue = {"GET chat/tools", kTools};
  // Even the cases that expect a refusal have this route, so a call sent by mistake would succeed
  // and show up in the list.
  const std::pair<std::string, std::string> called = {
      "POST chat/tools/call",
      R"({"name": "list_things", "ok": true, "result": {"n": 2}, "summary": "2"})"};
  struct Case {
    const char* what;
    Policy policy;
    std::string params;
    std::vector<std::pair<std::string, std::string>> routes;
    // The whole list is compared, so an extra request fails the case. Refusing a tool by name or
    // policy takes the catalogue, hence one GET; arguments of the wrong kind are refused before
    // even that.
    std::vector<std::string> sent;
    const char* answer;  // a part of the answering line
  } cases[] = {
      {"a served tool runs once, with no chat",
       {},
       R"({"name":"list_things","arguments":{"a":1}})",
       {catalogue, called},
       {"GET chat/tools",
        R"(POST chat/tools/call {"args":{"a":1},"chat_id":null,"name":"list_things"})"},
       R"("n":2)"},
      {"a writing tool is refused by a read-only server without being called",
       {.only = {}, .readOnly = true},
       R"({"name":"change_thing","arguments":{}})",
       {catalogue, called},
       {"GET chat/tools"},
       "it may change data, and this server is read-only"},
      {"a tool left out by --tools is refused",
       {.only = {"change_thing"}, .readOnly = false},
       R"({"name":"list_things","arguments":{}})",
       {catalogue, called},
       {"GET chat/tools"},
       "left out by --tools or --read-only"},
      {"an unknown tool is named in the refusal",
       {},
       R"({"name":"nope","arguments":{}})",
       {catalogue, called},
       {"GET chat/tools"},
       R"(no tool named \"nope\")"},
      {"arguments that are not an object cost no request",
       {},
       R"({"name":"list_things","arguments":[1]})",
       {catalogue, called},
       {},
       "the arguments must be a JSON object"},
      {"a catalogue that cannot be had is the call's failure",
       {},
       R"({"name":"list_things","arguments":{}})",
       {},
       {"GET chat/tools"},
       R"("isError":true)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Served1 got = serveCall(k.policy, k.params, k.routes);
    EXPECT_EQ(got.sent, k.sent);
    EXPECT_NE(got.answer.find(k.answer), std::string::npos) << got.answer;
  }
}

TEST(MCPCommand, FlagsOutOfBoundsAreUsageErrorsBeforeAnything) {
  // The limits are tried one step outside on either side: 0 and 33 for a range of 1-32, 0 and 1001
  // for 1-1000. A list of only blanks and a comma holds no tool name.
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"mcp", "--concurrency", "0"}, "--concurrency must be 1-32"},
      {{"mcp", "--concurrency", "33"}, "--concurrency must be 1-32"},
      {{"mcp", "--page-size", "0"}, "--page-size must be 1-1000"},
      {{"mcp", "--page-size", "1001"}, "--page-size must be 1-1000"},
      // The bounds are checked in the order the flags are read, whatever the command line's.
      {{"mcp", "--page-size", "0", "--concurrency", "0"}, "--concurrency must be 1-32"},
      {{"mcp", "--tools", " , "}, "--tools needs at least one tool name"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.err);
    // The run is given no login and no routes, so exit code 2 and the empty list show that the
    // flags were judged before either was needed.
    budgora::cmd::InProcess p;
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_TRUE(p.sent.empty());
  }
}
