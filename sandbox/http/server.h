// The HTTP(S) listener behind `Sandbox`: every request passes one dispatcher
// that logs it, applies injected faults, checks the bearer token of API routes
// and calls the route.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "core/err.h"
#include "sandbox/http/router.h"
#include "sandbox/sandbox.h"
#include "sandbox/state.h"
#include "sandbox/store/journal.h"

namespace budgora::sandbox {

class Server {
  struct Key {};  // only start() makes servers

 public:
  static Result<std::unique_ptr<Server>> start(Options opts);
  Server(Key, Options opts) : opts_(std::move(opts)) {}
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void stop();
  const std::string& baseURL() const { return base_; }
  int port() const { return port_; }
  // Runs `f(state)` with State::mu held: the one way in for code outside the
  // dispatcher (the in-process control surface).
  template <class F>
  auto locked(F&& f) {
    std::lock_guard lock(st_.mu);
    return f(st_);
  }
  // Writes what changed to the data file, if there is one (`compact`: the
  // whole state). A failure is told on standard error once, not on every
  // following save, and fails nothing.
  void save(bool compact = false);

 private:
  Result<> load();
  Result<> listen();
  void dispatch(const httplib::Request& req, httplib::Response& res);
  Reply control(const httplib::Request& req);
  Reply serve(const httplib::Request& req);
  // The route's answer (after the bearer check of API routes).
  Reply route(const httplib::Request& req);
  // Calls the route found for the request with State::mu held.
  Reply run(const httplib::Request& req, Router::Found found, std::string grantId);
  uint64_t record(const httplib::Request& req);
  void finish(uint64_t seq, int status);
  // The answer of the fault the request meets, after its delay; nullopt when
  // the request goes on as usual (`shaping` then names a fault that changes
  // the usual answer, if any).
  std::optional<Reply> applyFault(const httplib::Request& req,
                                  std::shared_ptr<const Fault>& shaping);
  // The caller's grant id, or the 401 answer.
  std::variant<std::string, Reply> authenticate(const httplib::Request& req);
  // Waits for `d` unless the server stops first.
  void pause(std::chrono::milliseconds d);

  Options opts_;
  State st_;
  Router api_;
  Router control_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  std::string base_;
  int port_ = 0;

  std::mutex stopMu_;
  std::condition_variable stopCv_;
  bool stopping_ = false;

  // Taken before State::mu, so that saves reach the file in the order their
  // snapshots were taken.
  std::mutex saveMu_;
  std::unique_ptr<DataFile> data_;
  bool keeping_ = false;  // the data file was loaded or written in this run
  bool saveFailing_ = false;
};

}  // namespace budgora::sandbox
