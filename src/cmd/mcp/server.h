// The server behind `budgora mcp`: requests read off stdin, answered on
// stdout, the tool calls run on a bounded set of workers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/app.h"
#include "cmd/mcp/mcp.h"

namespace budgora::cmd::mcp {

struct Options {
  Policy policy;
  int concurrency = 8;
  size_t pageSize = 50;
  std::chrono::nanoseconds callTimeout = std::chrono::minutes(10);
  ServerInfo info;
};

// One line at a time on the client's stdout. Writes wait for the client to
// read (nothing piles up here) until `abandon` says to give up.
class Writer {
 public:
  Writer(int fd, std::ostream* stream, std::function<bool()> abandon)
      : fd_(fd), stream_(stream), abandon_(std::move(abandon)) {}
  bool write(std::string line);
  bool broken() const { return broken_; }

 private:
  bool writeFd(std::string_view bytes);
  int fd_;
  std::ostream* stream_;
  std::function<bool()> abandon_;
  std::mutex mu_;
  std::atomic<bool> broken_{false};
};

// Jobs on at most `width` threads, started as they are needed. Jobs waiting
// their turn are bounded in number and in the bytes of their messages; past
// that `submit` waits, and so the reading of stdin does.
class Pool {
 public:
  static constexpr size_t kMostWaiting = 1000;
  static constexpr size_t kMostWaitingBytes = size_t{64} << 20;

  explicit Pool(int width) : width_(width) {}
  ~Pool() { drain(); }
  // False when `abandon` said to stop waiting for room.
  bool submit(std::function<void()> job, size_t bytes, const std::function<bool()>& abandon);
  // Runs what is queued, then ends the workers.
  void drain();

 private:
  void work();
  int width_;
  std::mutex mu_;
  std::condition_variable ready_, room_;
  std::deque<std::pair<std::function<void()>, size_t>> queue_;
  size_t waitingBytes_ = 0;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  bool closing_ = false;
};

// The run context, made when a request first needs the service: the
// handshake and discovery load no network library and read no login.
class LazyApp {
 public:
  explicit LazyApp(std::function<Result<app>()> make) : make_(std::move(make)) {}
  Result<const app*> get();

 private:
  std::function<Result<app>()> make_;
  std::once_flag once_;
  std::optional<app> app_;
  std::optional<Err> err_;
};

// The catalogue, fetched when first needed and kept for a few minutes.
class CatalogueCache {
 public:
  Result<agents::Catalogue> get(const Context& ctx, const app& a);

 private:
  std::mutex mu_;
  std::optional<agents::Catalogue> cached_;
  std::chrono::steady_clock::time_point at_;
};

class Server {
 public:
  // `halted` says when the process was told to stop (a signal).
  Server(const Context& root, std::function<Result<app>()> makeApp, const Command& c, Options o,
         Writer& out, std::function<bool()> halted);
  // One line from the client.
  void handle(LineReader::Line line);
  // Every request still running is cancelled and not answered.
  void cancelAll();
  // Waits for the requests still running.
  void drain() { pool_.drain(); }
  bool stopping() const;

 private:
  struct Running {
    Context ctx;
    bool cancelled = false;
  };
  void request(const Message& m);
  void notification(const Message& m);
  void later(const Message& m, bool stateless);
  std::string answer(const Context& ctx, const Message& m, bool stateless);
  std::string listTools(const Context& ctx, const Message& m, bool stateless);
  std::string callTool(const Context& ctx, const Message& m, bool stateless);
  jsonx::Value runOwn(const Context& ctx, const app& a, const Served& t, const jsonx::Object& args);
  jsonx::Value runHistory(const Context& ctx, const app& a, const jsonx::Object& args);
  jsonx::Value runUndo(const Context& ctx, const app& a, const jsonx::Object& args);
  std::string reply(const Message& m, jsonx::Value result, bool stateless);
  void warnUnknownNames(const app& a, const agents::Catalogue& c);
  // The catalogue, and the app that fetched it.
  Result<std::pair<const app*, agents::Catalogue>> catalogue(const Context& ctx);

  Context root_;
  LazyApp app_;
  const Command& cmd_;
  Options opt_;
  Writer& out_;
  std::function<bool()> halted_;
  Pool pool_;
  CatalogueCache catalogue_;
  std::once_flag warned_;
  std::mutex mu_;
  std::map<std::string, Running> running_;
  bool initialized_ = false;  // an initialize was answered
  std::atomic<bool> stopped_{false};
};

}  // namespace budgora::cmd::mcp
