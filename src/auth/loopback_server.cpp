// The module behind loopback.h: cpp-httplib serving "/callback" only.
#include <httplib.h>

#include <atomic>
#include <thread>

#include "auth/loopback.h"

namespace budgora::auth::loopback {
namespace {

// Runs one httplib server on a thread of its own and passes each GET of "/callback" to the handler
// given at construction. The caller binds first, then serves; destruction stops the listener and
// joins the thread.
class HTTPServer final : public Server {
 public:
  HTTPServer(const Options& o, Handler h) : handler_(std::move(h)) {
    svr_.set_read_timeout(o.headerReadTimeout);
    svr_.set_keep_alive_timeout(o.keepAliveTimeout.count());
    svr_.set_keep_alive_max_count(static_cast<size_t>(o.keepAliveMaxCount));
    svr_.Get("/callback", [this](const httplib::Request& req, httplib::Response& res) {
      Page p = handler_([&](const char* name) { return req.get_param_value(name); });
      res.status = p.status;
      res.set_header("Cache-Control", "no-store");
      res.set_content(p.html, "text/html; charset=utf-8");
    });
  }
  // The route and the thread capture `this`, so the object must stay at one address.
  HTTPServer(const HTTPServer&) = delete;
  HTTPServer& operator=(const HTTPServer&) = delete;

  ~HTTPServer() override {
    // Without serve() there is no thread to stop or join.
    if (!thread_.joinable()) return;
    // stop() only acts on a running server: let the listener start first.
    while (!svr_.is_running() && !finished_)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    svr_.stop();
    thread_.join();
  }

  int bind() override {
    int port = svr_.bind_to_any_port("127.0.0.1");
    // Folds the library's negative failure value into the 0 that the interface promises.
    return port > 0 ? port : 0;
  }

  void serve() override {
    thread_ = std::thread([this] {
      svr_.listen_after_bind();
      // Set when listening ends, even at once; otherwise the destructor could wait forever for a
      // server that never runs.
      finished_ = true;
    });
  }

 private:
  Handler handler_;
  httplib::Server svr_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace
}  // namespace budgora::auth::loopback

extern "C" __attribute__((visibility("default"))) budgora::auth::loopback::Server*
budgora_loopback_server(const budgora::auth::loopback::Options& o,
                        budgora::auth::loopback::Handler h) {
  // Ownership passes to the caller, which deletes through the virtual destructor.
  return new budgora::auth::loopback::HTTPServer(o, std::move(h));
}
