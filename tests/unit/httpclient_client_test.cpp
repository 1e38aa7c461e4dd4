/*
 * Runs the HTTP client against a real server on the loopback interface and checks both what
 * reached the server and what the client returned. Each ClientTest starts its own server with a
 * set of common routes, and some tests add a route before asking for it. Handlers that must be
 * caught in the middle of a transfer wait at a gate in TestServer, which opens at the latest when
 * the server stops. An answer with an error status is still a result; an error means that no
 * complete answer was taken, and tests tell its kind with is().
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "httpclient/httpclient.h"

namespace budgora::httpclient {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback server on a free port, served on its own thread.
class TestServer {
 public:
  TestServer() {
    // The server closes a connection after this many requests. The reuse test sends up to 80 in
    // one round and counts connections, so a low limit would add new ones and fail it.
    svr.set_keep_alive_max_count(1000);
    // Without it, an answer written in two pieces waits for a delayed ACK (~40 ms).
    svr.set_tcp_nodelay(true);
  }
  ~TestServer() { stop(); }

  // ASSERT needs a void function and leaves only this one, so the caller goes on after a failure
  // here. The thread holds a pointer to this object, which must therefore stay in place until
  // stop() has joined it.
  void start() {
    port = svr.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    th = std::thread([this] { svr.listen_after_bind(); });
    // stop() is a no-op before the accept loop runs: wait for it.
    auto until = Clock::now() + 30s;
    while (!svr.is_running() && Clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(svr.is_running());
  }
  // The gate is opened first: otherwise a handler still waiting there would keep the join back for
  // up to 30 seconds. Calling it twice does no harm, as a thread already joined is skipped, and
  // the destructor relies on that.
  void stop() {
    release();
    svr.stop();
    if (th.joinable()) th.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // A gate that slow handlers wait on (never longer than 30 s).
  void release() {
    // The flag is set under the lock, so a waiter between its check and its sleep cannot miss the
    // call.
    std::lock_guard l(mu);
    released = true;
    cv.notify_all();
  }
  // Returns false when the limit passes with the gate still shut.
  bool waitReleased(std::chrono::milliseconds limit = 30s) {
    std::unique_lock l(mu);
    return cv.wait_for(l, limit, [&] { return released; });
  }
  // Tells the test that a request has reached its handler, so that a cancel or an interrupt hits a
  // transfer already under way.
  void markEntered() {
    std::lock_guard l(mu);
    entered = true;
    cv.notify_all();
  }
  bool waitEntered() {
    std::unique_lock l(mu);
    return cv.wait_for(l, 30s, [&] { return entered; });
  }

  httplib::Server svr;
  int port = 0;
  std::thread th;
  std::mutex mu;
  std::condition_variable cv;
  // Both flags are guarded by mu and are never cleared, so the gate works once for each server.
  bool released = false;
  bool entered = false;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writes one line for each header, so a test can search for a whole "Name=value" with its line
    // end and not match part of a longer value.
    srv.svr.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      for (const auto& [k, v] : req.headers) out += k + "=" + v + "\n";
      res.set_content(out, "text/plain");
    });
    srv.svr.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/target");
    });
    srv.svr.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
      targetHits++;
      res.set_content("target", "text/plain");
    });
    srv.svr.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // The mark has to come before the wait. The other way round, a test waiting for the mark
      // would see it only once the gate had opened.
      srv.markEntered();
      srv.waitReleased();
      res.set_content("late", "text/plain");
    });
    srv.svr.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_header("Retry-After", "7");
      res.set_content(R"({"error":"not_found","detail":"No such expense."})", "application/json");
    });
    srv.svr.Get("/huge-error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      // Three times what the client keeps of an error body, so that the cut is sure to happen.
      res.set_content(std::string(3 * kMaxErrorBody, 'x'), "application/octet-stream");
    });
    srv.svr.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
      // The client's own port identifies the connection: two requests that report the same port
      // here came over the same one.
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    // Reports what arrived as method, content type, length and then the content. A missing header
    // leaves an empty line, so its absence can be compared too. Multipart forms are already split
    // by the server library, and each part becomes name|file name|type|content.
    auto body = [](const httplib::Request& req, httplib::Response& res) {
      std::string out = req.method + "\n" + req.get_header_value("Content-Type") + "\n" +
                        req.get_header_value("Content-Length") + "\n";
      if (req.is_multipart_form_data()) {
        for (const auto& [name, f] : req.files)
          out += name + "|" + f.filename + "|" + f.content_type + "|" + f.content + "\n";
      } else {
        out += req.body;
      }
      res.set_content(out, "text/plain");
    };
    srv.svr.Post("/body", body);
    srv.svr.Put("/body", body);
    srv.svr.Patch("/body", body);
    srv.svr.Delete("/body", body);
    srv.start();
  }

  // Declared before the client and so destroyed after it: the server outlives the client that
  // talks to it.
  TestServer srv;
  // Atomic, because the handler counts on a server thread while the test reads on its own.
  std::atomic<int> targetHits{0};
  Client client = Client::New("1.2.3");
  Context ctx = Context::background();
};

TEST(UserAgentTest, NamesVersionAndThisBuild) {
  EXPECT_EQ(UserAgent("0.3.0"),
            "budgora-cli/0.3.0 (" + std::string(OS()) + "/" + std::string(Arch()) + ")");
#if defined(__linux__) && defined(__x86_64__)
  // The check above takes both names from the code under test. The literals pin the names
  // themselves: x86_64 is sent as amd64 and aarch64 as arm64.
  EXPECT_EQ(UserAgent("0.3.0"), "budgora-cli/0.3.0 (linux/amd64)");
#elif defined(__linux__) && defined(__aarch64__)
  EXPECT_EQ(UserAgent("0.3.0"), "budgora-cli/0.3.0 (linux/arm64)");
#endif
}

TEST(HeadersTest, CaseInsensitiveSetReplacesAllAtFirstPlace) {
  Headers h;
  h.add("Accept", "a");
  h.add("X-One", "1");
  h.add("accept", "b");
  EXPECT_EQ(h.get("ACCEPT"), "a");
  EXPECT_EQ(h.values("accept"), (std::vector<std::string>{"a", "b"}));
  // Accept, X-One and accept become ACCEPT and X-One: the new field takes the place and the new
  // spelling, and the later duplicate goes.
  h.set("ACCEPT", "c");
  ASSERT_EQ(h.all().size(), 2u);
  EXPECT_EQ(h.all()[0].name, "ACCEPT");
  EXPECT_EQ(h.all()[0].value, "c");
  EXPECT_EQ(h.all()[1].name, "X-One");
  h.remove("x-one");
  EXPECT_FALSE(h.has("X-One"));
  // A missing field reads as an empty text, so has() is needed to tell it from an empty value.
  EXPECT_EQ(h.get("X-One"), "");
}

TEST_F(ClientTest, SendsOwnUserAgentAndCallerHeaders) {
  Request req("GET", srv.url("/echo"));
  // The client puts its own name in place of this one, while other headers pass through.
  req.setHeader("User-Agent", "someone-else/1");
  req.setHeader("Accept", "application/json");
  auto r = client.Do(ctx, req);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(r->ok());
  EXPECT_NE(r->body.find("User-Agent=" + UserAgent("1.2.3") + "\n"), std::string::npos) << r->body;
  EXPECT_EQ(r->body.find("someone-else"), std::string::npos);
  EXPECT_NE(r->body.find("Accept=application/json\n"), std::string::npos);
  // Fields of the answer are found whatever their case, just like those of a request.
  EXPECT_EQ(r->header("content-type"), "text/plain");
  EXPECT_EQ(client.userAgent(), UserAgent("1.2.3"));
}

TEST_F(ClientTest, RedirectIsTheAnswerNotFollowed) {
  auto r = client.Do(ctx, Request("GET", srv.url("/redirect")));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 302);
  EXPECT_FALSE(r->ok());
  EXPECT_EQ(r->header("Location"), "/target");
  // The counter shows that /target was not asked at all.
  EXPECT_EQ(targetHits.load(), 0);
}

TEST_F(ClientTest, ErrorBodiesAreCollectedAndBounded) {
  bool sinkCalled = false;
  Sink sink = [&](std::string_view) {
    sinkCalled = true;
    return true;
  };
  // Although a sink is given, the body of a 404 is kept in the result, where the caller can read
  // the reason.
  auto r = client.Do(ctx, Request("GET", srv.url("/missing")), sink);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, R"({"error":"not_found","detail":"No such expense."})");
  EXPECT_EQ(r->header("Retry-After"), "7");
  EXPECT_FALSE(r->truncated);
  EXPECT_FALSE(sinkCalled) << "only 2xx bodies go to the sink";

  auto big = client.Do(ctx, Request("GET", srv.url("/huge-error")));
  ASSERT_TRUE(big) << big.error().message();
  EXPECT_EQ(big->status, 500);
  // A long error body is cut at the limit and flagged, and the call itself still succeeds.
  EXPECT_EQ(big->body.size(), kMaxErrorBody);
  EXPECT_TRUE(big->truncated);
}

TEST_F(ClientTest, SinkReceivesChunksBeforeTheAnswerEnds) {
  std::mutex mu;
  std::condition_variable cv;
  bool firstSeen = false;
  std::atomic<bool> waitedForClient{false};
  // The handler refers to locals of this test, so nothing may ask for this route after the test
  // has returned.
  srv.svr.Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
      const std::string first = "data: first\n\n";
      sink.write(first.data(), first.size());
      // The rest is written only once the client has seen the first
      // piece: a client that buffers the whole answer never gets here.
      std::unique_lock l(mu);
      // Holds the outcome of the wait. After 20 seconds the rest is sent anyway, so a client that
      // buffers fails the check below instead of hanging the test.
      waitedForClient = cv.wait_for(l, 20s, [&] { return firstSeen; });
      const std::string second = "data: second\n\n";
      sink.write(second.data(), second.size());
      sink.done();
      return true;
    });
  });
  std::string got;
  Sink sink = [&](std::string_view chunk) {
    got += chunk;
    // The whole text so far is searched, as one written piece may arrive in several calls.
    if (got.find("first") != std::string::npos) {
      std::lock_guard l(mu);
      firstSeen = true;
      cv.notify_all();
    }
    return true;
  };
  auto r = client.Do(ctx, Request("GET", srv.url("/stream")), sink);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(waitedForClient.load());
  EXPECT_EQ(got, "data: first\n\ndata: second\n\n");
  EXPECT_EQ(r->body, "") << "a sink takes the body";
}

TEST_F(ClientTest, SinkCanStopTheTransfer) {
  srv.svr.Get("/long", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1 << 20, 'y'), "application/octet-stream");
  });
  size_t seen = 0;
  Sink sink = [&](std::string_view c) {
    seen += c.size();
    // False tells the client to end the transfer, which it reports as ErrSinkStopped.
    return false;
  };
  auto r = client.Do(ctx, Request("GET", srv.url("/long")), sink);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrSinkStopped));
  EXPECT_GT(seen, 0u);
  // Less than the full 1 MiB shows that the transfer really ended early and was not just ignored
  // to its end.
  EXPECT_LT(seen, size_t{1} << 20);

  // An exception must not travel through libcurl's C code. It has to come back as an error that
  // carries its text.
  Sink throwing = [](std::string_view) -> bool { throw std::runtime_error("disk full"); };
  auto t = client.Do(ctx, Request("GET", srv.url("/long")), throwing);
  ASSERT_FALSE(t);
  EXPECT_NE(t.error().message().find("disk full"), std::string::npos);
}

// A reader that keeps the whole body is told the announced length once,
// before the first piece; an answer without one (chunked) tells nothing.
TEST_F(ClientTest, AnnouncedLengthComesBeforeTheBody) {
  srv.svr.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(300000, 'z'), "application/octet-stream");
  });
  srv.svr.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      sink.write("abc", 3);
      sink.done();
      return true;
    });
  });
  // The whole list is compared, so a length told twice fails as much as one not told.
  for (const auto& [path, want] : {std::pair{"/sized", std::vector<uint64_t>{300000}},
                                   std::pair{"/chunked", std::vector<uint64_t>{}}}) {
    std::vector<uint64_t> told;
    // Starts at 1 so that the 0 expected below can only have been written by the callback.
    size_t bodyWhenTold = 1;
    size_t seen = 0;
    Request req("GET", srv.url(path));
    req.onLength = [&](uint64_t n) {
      told.push_back(n);
      bodyWhenTold = seen;
    };
    Sink sink = [&](std::string_view c) {
      seen += c.size();
      return true;
    };
    auto r = client.Do(ctx, req, sink);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(told, want) << path;
    // The chunked answer never calls back, and the starting value would still be there.
    if (!want.empty()) {
      EXPECT_EQ(bodyWhenTold, 0u) << path;
    }
  }
}

TEST_F(ClientTest, CancelEndsARunningTransferQuickly) {
  Context c = ctx.withCancel();
  // Written by the other thread and read only after the join, so it needs no lock.
  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    // Waiting for the handler makes sure that the request is running when the cancel comes.
    ASSERT_TRUE(srv.waitEntered());
    cancelledAt = Clock::now();
    c.cancel();
  });
  auto r = client.Do(c, Request("GET", srv.url("/slow")));
  auto returnedAt = Clock::now();
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrCanceled)) << r.error().message();
  // A cancel by the caller must not look like a network failure, which calling code may treat
  // differently.
  EXPECT_FALSE(r.error().is(ErrNetwork));
  EXPECT_EQ(r.error().message(), "GET " + srv.url("/slow") + ": context canceled");
  // About 50 ms by design; generous for a loaded machine, far below the 30 s
  // that the server would keep the request waiting.
  EXPECT_LT(returnedAt - cancelledAt, 3s);
}

TEST_F(ClientTest, InterruptEndsATransferOfAnInterruptibleContext) {
  Context c = Context::interruptible();
  std::thread interrupter([&] {
    ASSERT_TRUE(srv.waitEntered());
    // Sets the interrupt state from another thread while the transfer runs. The state is static
    // and so shared by the whole process.
    Context::setInterruptedForTest(true);
  });
  auto started = Clock::now();
  auto r = client.Do(c, Request("GET", srv.url("/slow")));
  interrupter.join();
  // Reset before the first ASSERT, because a failing ASSERT returns at once and would leave later
  // interruptible contexts interrupted.
  Context::setInterruptedForTest(false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrCanceled)) << r.error().message();
  // Below the 30 seconds of the gate, so an answer that merely came late cannot pass.
  EXPECT_LT(Clock::now() - started, 20s);
}

TEST_F(ClientTest, PassedDeadlineEndsATransfer) {
  Context c = ctx.withTimeout(300ms);
  auto started = Clock::now();
  auto r = client.Do(c, Request("GET", srv.url("/slow")));
  auto took = Clock::now() - started;
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrDeadlineExceeded)) << r.error().message();
  // The lower bound shows that the deadline was waited for, the upper one that it ended the
  // request and not the gate.
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 5s);
}

TEST_F(ClientTest, EndedContextSendsNothing) {
  Context c = ctx.withCancel();
  c.cancel();
  auto r = client.Do(c, Request("GET", srv.url("/target")));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrCanceled));
  // The context had ended before the call, so not even a request may reach the server.
  EXPECT_EQ(targetHits.load(), 0);
}

TEST_F(ClientTest, ConnectionsAreReusedAcrossThreads) {
  // Gives the port the server saw, or a word that no port can equal, so that failures can be
  // counted with the rest.
  auto portOf = [&] {
    auto r = client.Do(ctx, Request("GET", srv.url("/port")));
    return r && r->status == 200 ? r->body : std::string("failed");
  };
  // One after the other on different threads: the same connection.
  std::string first, second;
  // The join comes before the next thread starts, so the connection is idle again. It has to
  // outlive the thread that opened it, which rules out connections owned by a single thread.
  std::thread([&] { first = portOf(); }).join();
  std::thread([&] { second = portOf(); }).join();
  EXPECT_NE(first, "failed");
  EXPECT_EQ(first, second);

  // Many at once: no more connections than threads, also past the four that
  // libcurl keeps for a multi handle unless told otherwise (the test server
  // has at least eight threads, one per kept connection).
  for (int threads : {4, 8}) {
    constexpr int kEach = 10;
    std::mutex mu;
    // A multiset keeps repeats, so its size gives the number of requests and the set made from it
    // the number of connections.
    std::multiset<std::string> ports;
    std::vector<std::thread> ts;
    for (int i = 0; i < threads; ++i)
      ts.emplace_back([&] {
        for (int j = 0; j < kEach; ++j) {
          auto p = portOf();
          // Locked only after the request, as holding it earlier would send the requests one by
          // one and test nothing.
          std::lock_guard l(mu);
          ports.insert(p);
        }
      });
    for (auto& t : ts) t.join();
    EXPECT_EQ(ports.count("failed"), 0u) << threads;
    EXPECT_EQ(ports.size(), size_t(threads * kEach)) << threads;
    std::set<std::string> distinct(ports.begin(), ports.end());
    // With 4 threads, 40 requests may use at most 4 ports; a higher count means that idle
    // connections were not taken up again.
    EXPECT_LE(distinct.size(), size_t(threads)) << threads;
  }
}

// A thread keeps its handles from one request to the next: nothing of the
// last request (method, body, headers, form) may reach the next, and a
// request sent from inside another's callback gets handles of its own.
TEST_F(ClientTest, AThreadsRequestsShareNothingButTheirHandles) {
  auto echo = [&](const std::string& extra) {
    // Sends a plain GET with at most one extra header and returns the headers as the server saw
    // them.
    Request req("GET", srv.url("/echo"));
    if (!extra.empty()) req.setHeader(extra, "1");
    auto r = client.Do(ctx, req);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : r.error().message());
    return r ? r->body : std::string();
  };
  EXPECT_NE(echo("X-Once").find("X-Once=1"), std::string::npos);

  // The order matters: a form, then a raw body, then a bare GET, each on the same thread, so that
  // anything left in the handle would show in the next request.
  Request form("POST", srv.url("/body"));
  form.setHeader("X-Once", "1");
  form.multipart.push_back({"message", "", "", "hello", ""});
  auto f = client.Do(ctx, form);
  ASSERT_TRUE(f && f->status == 200) << (f ? f->body : f.error().message());
  Request put("PUT", srv.url("/body"));
  put.body = "raw";
  put.setHeader("X-Once", "1");
  auto p = client.Do(ctx, put);
  ASSERT_TRUE(p && p->status == 200) << (p ? p->body : p.error().message());
  // The empty second line shows that neither the type of the form before nor libcurl's own default
  // type was sent.
  EXPECT_EQ(p->body, "PUT\n\n3\nraw");

  const std::string after = echo("");
  EXPECT_EQ(after.find("X-Once"), std::string::npos) << after;
  EXPECT_EQ(after.find("Content-Type"), std::string::npos) << after;
  EXPECT_EQ(after.find("Content-Length"), std::string::npos) << after;

  std::string inner;
  auto outer = client.Do(ctx, Request("GET", srv.url("/echo")), [&](std::string_view) {
    // The sink may be called more than once, and only the first call sends the inner request.
    if (inner.empty()) {
      auto r = client.Do(ctx, Request("GET", srv.url("/target")));
      inner = r ? r->body : "failed: " + r.error().message();
    }
    return true;
  });
  ASSERT_TRUE(outer) << outer.error().message();
  EXPECT_EQ(outer->status, 200);
  EXPECT_EQ(inner, "target");
  // After the nested call the thread's own handles must still work.
  EXPECT_NE(echo("").find("User-Agent="), std::string::npos);
}

// Transfers ending together on several threads leave SIGPIPE as they found
// it: a program that writes to a closed pipe must still end by the signal.
TEST_F(ClientTest, TransfersOnManyThreadsLeaveSIGPIPEAlone) {
  // A null new action makes sigaction report the current one without changing it.
  auto disposition = [] {
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    return now.sa_handler;
  };
  // The test server ignores SIGPIPE for its own sake; a program does not.
  struct sigaction dfl {
  }, before{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, &before);
  // A failing ASSERT returns from the test early, and the destructor still puts the old action
  // back.
  struct Restore {
    struct sigaction& before;
    ~Restore() { ::sigaction(SIGPIPE, &before, nullptr); }
  } restore{before};
  // Many short transfers make their ends overlap. If each thread saved and restored the signal
  // alone, one could save the "ignore" set by another and put that back last. The check runs after
  // all joins, when nothing is in flight.
  for (int round = 0; round < 40; ++round) {
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
      ts.emplace_back([&] { (void)client.Do(ctx, Request("GET", srv.url("/echo"))); });
    for (auto& t : ts) t.join();
    ASSERT_EQ(disposition(), SIG_DFL) << "after round " << round;
  }
}

TEST_F(ClientTest, BodiesByMethod) {
  struct Case {
    std::string method;
    std::string body;
    std::string contentType;
    std::string want;
  };
  // The wanted text is the method, the type, the length and the body: {"a":1} has 7 bytes. An
  // empty POST still announces a length of 0, while a DELETE without a body sends no length, which
  // leaves the third line empty.
  const std::vector<Case> cases = {
      {"POST", R"({"a":1})", "application/json", "POST\napplication/json\n7\n{\"a\":1}"},
      {"PUT", "raw", "", "PUT\n\n3\nraw"},
      {"PATCH", "{}", "application/json", "PATCH\napplication/json\n2\n{}"},
      {"POST", "", "", "POST\n\n0\n"},
      {"DELETE", "", "", "DELETE\n\n\n"},
  };
  for (const auto& c : cases) {
    Request req(c.method, srv.url("/body"));
    req.body = c.body;
    if (!c.contentType.empty()) req.setHeader("Content-Type", c.contentType);
    auto r = client.Do(ctx, req);
    ASSERT_TRUE(r) << c.method << ": " << r.error().message();
    EXPECT_EQ(r->status, 200) << c.method;
    EXPECT_EQ(r->body, c.want) << c.method << " " << c.body;
  }
}

TEST_F(ClientTest, UploadsAFileAndMultipartParts) {
  // The process number keeps runs side by side out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("hc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / "receipt.pdf";
  std::string content(200000, '\0');
  // The pattern repeats every 251 bytes and includes zero bytes and line ends. It does not line up
  // with buffers of a power of two, so a lost, doubled or swapped block changes the content.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  std::ofstream(path, std::ios::binary) << content;

  Request put("PUT", srv.url("/body"));
  put.bodyFile = path.string();
  put.setHeader("Content-Type", "application/pdf");
  auto r = client.Do(ctx, put);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->body, "PUT\napplication/pdf\n200000\n" + content);

  Request form("POST", srv.url("/body"));
  // A part lists its name, file name, type, content and path. The first one carries its content
  // directly, the second takes it from the file at the path.
  form.multipart.push_back({"message", "", "", "hello", ""});
  form.multipart.push_back({"file", "r.pdf", "application/pdf", "", path.string()});
  auto m = client.Do(ctx, form);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_NE(m->body.find("multipart/form-data; boundary="), std::string::npos) << m->body;
  EXPECT_NE(m->body.find("message|||hello\n"), std::string::npos);
  EXPECT_NE(m->body.find("file|r.pdf|application/pdf|" + content + "\n"), std::string::npos);

  Request gone("PUT", srv.url("/body"));
  gone.bodyFile = (dir / "absent").string();
  // A file that cannot be opened fails the call with a message saying so, instead of sending an
  // empty body.
  auto g = client.Do(ctx, gone);
  ASSERT_FALSE(g);
  EXPECT_NE(g.error().message().find("cannot read"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// An upload of an open file: read from its start whatever was read of it
// before (it was hashed first), its progress told as it goes out, the
// announced length sent.
TEST_F(ClientTest, UploadsAnOpenFileFromItsStartWithProgress) {
  auto path = std::filesystem::temp_directory_path() / ("hc-fd-" + std::to_string(::getpid()));
  std::string content(300000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 253);
  std::ofstream(path, std::ios::binary) << content;
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char skip[1000];
  // Moves the file position to 1000. An upload that read on from there would lack the first 1000
  // bytes.
  ASSERT_EQ(::read(fd, skip, sizeof skip), ssize_t(sizeof skip));  // left mid-file

  Request put("PUT", srv.url("/body"));
  // The descriptor stays with the caller, who closes it after the call.
  put.bodyFd = fd;
  put.bodyLength = content.size();
  put.setHeader("Content-Type", "text/plain");
  // Collects the progress reports. They are running totals and not sizes of pieces: they may not
  // fall, and the last one equals the full length.
  std::vector<uint64_t> told;
  put.onSent = [&](uint64_t n) { told.push_back(n); };
  auto r = client.Do(ctx, put);
  ::close(fd);
  // Removed before the checks, so a failing ASSERT leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->body, "PUT\ntext/plain\n300000\n" + content);
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), content.size());
}

// A part's name and file name reach the server with backslash escapes, and
// a control character in them cannot end the part's header early.
// A part's file name reaches the server with backslash escapes (the test
// server shows the name as it stood between the header's quotes), and a
// control character in it cannot end the part's header early.
TEST_F(ClientTest, MultipartNamesUseBackslashEscapes) {
  struct Case {
    std::string filename, wire;
  };
  // Quotes and backslashes get a backslash in front. Control characters become a percent sign and
  // two hex digits, so CR LF arrives as %0D%0A on the same header line. UTF-8 letters pass
  // unchanged.
  const std::vector<Case> cases = {
      {"my \"bill\".csv", R"(my \"bill\".csv)"},
      {"back\\slash.pdf", R"(back\\slash.pdf)"},
      {"two\r\nlines.csv", "two%0D%0Alines.csv"},
      {"tab\there.csv", "tab%09here.csv"},
      {"plain é.png", "plain é.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    Request form("POST", srv.url("/body"));
    form.multipart.push_back({"chat_id", "", "", "C1", ""});
    form.multipart.push_back({"file", c.filename, "text/csv", "a,b", ""});
    auto r = client.Do(ctx, form);
    ASSERT_TRUE(r) << r.error().message();
    // The line end in front pins the start of the part's name, and the text part must be intact
    // beside the odd file name.
    EXPECT_NE(r->body.find("\nchat_id|||C1\n"), std::string::npos) << r->body;
    EXPECT_NE(r->body.find("\nfile|" + c.wire + "|text/csv|a,b\n"), std::string::npos) << r->body;
  }
}

TEST_F(ClientTest, TransportFailuresNameTheRequestButNotItsQuery) {
  // A port that was free a moment ago: nothing listens there now.
  int port = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, which lets the system choose a free one. getsockname then tells which it
    // was, and closing the socket gives it up again.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port = ntohs(a.sin_port);
    ::close(fd);
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/up?sig=SECRET#frag";
  auto r = client.Do(ctx, Request("PUT", url));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrNetwork));
  const auto& msg = r.error().message();
  // The colon right after the path shows that the query and the fragment were cut from the
  // message, as a query may carry a signature.
  EXPECT_TRUE(msg.starts_with("PUT http://127.0.0.1:" + std::to_string(port) + "/up: ")) << msg;
  EXPECT_EQ(msg.find("SECRET"), std::string::npos) << msg;
  // Matches both "Connection" and "connect", so the exact wording of the transport's message does
  // not matter.
  EXPECT_NE(msg.find("onnect"), std::string::npos) << msg;

  // libcurl can also read local files through such an address, so the client has to refuse the
  // scheme.
  auto bad = client.Do(ctx, Request("GET", "file:///etc/passwd"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().is(ErrNetwork));
}

TEST_F(ClientTest, HeaderFieldsCannotSmuggleLines) {
  // The three cases are a line end in the value, a line end in the name, and a colon in the name,
  // which a server would read as field X with the value "Y: v".
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"X-Ok", "a\r\nX-Injected: 1"}, {"X-Bad\r\nX", "v"}, {"X:Y", "v"}}) {
    Request req("GET", srv.url("/echo"));
    // add() takes the fields as they are; the refusal comes from Do, so it also covers headers put
    // in without setHeader.
    req.headers.add(name, value);
    auto r = client.Do(ctx, req);
    ASSERT_FALSE(r) << name;
    EXPECT_NE(r.error().message().find("invalid header field"), std::string::npos);
  }
}

}  // namespace
}  // namespace budgora::httpclient
