// The sign-in's loopback HTTP server, kept in a module of its own
// (libbudgora-loopback.so, built into the program and opened from memory) that
// is loaded only when a sign-in starts: the server library and the TLS,
// compression and crypto libraries it is built with would otherwise be loaded
// by every run of the program.
//
// Both sides are this program's own code built with one compiler and one C++
// runtime, so the interface is plain C++ behind one unmangled entry point.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/err.h"

namespace budgora::auth::loopback {

// The page the server answers a callback with.
struct Page {
  int status = 200;
  std::string html;
};

// Answers GET /callback; `param` gives a query parameter's value ("" when absent).
using Handler = std::function<Page(const std::function<std::string(const char* name)>& param)>;

struct Options {
  std::chrono::seconds headerReadTimeout{10};
  // An idle connection (a browser's speculative preconnect) must not hold up
  // the end of the sign-in for long.
  std::chrono::seconds keepAliveTimeout{1};
  int keepAliveMaxCount = 4;
};

class Server {
 public:
  virtual ~Server() = default;  // stops a running server and waits for it
  // Binds 127.0.0.1 on a port the system picks; the port, or 0 with errno set.
  virtual int bind() = 0;
  // Serves on a thread of its own until destruction.
  virtual void serve() = 0;
};

// The entry point the module exports.
using Make = Server* (*)(const Options&, Handler);
inline constexpr const char* kEntry = "budgora_loopback_server";

// A server from the module, opened once; a plain failure naming the module
// when it cannot be loaded.
Result<std::unique_ptr<Server>> New(const Options& o, Handler h);

}  // namespace budgora::auth::loopback
