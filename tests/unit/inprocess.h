// Runs a command line of the real tree in this process, with the request layer
// replaced by a stub: what the command sent, printed and returned, without a
// service or a process per case.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "auth/oauth.h"
#include "auth/session.h"
#include "cmd/root.h"
#include "httpclient/httpclient.h"
#include "output/output.h"

namespace budgora::cmd {

struct InProcess {
  // method + " " + path (under the API root) -> answer body; 404 otherwise.
  std::vector<std::pair<std::string, std::string>> routes;
  std::vector<call> sent;
  std::string out, err;
  int code = -1;
  // Every request fails as a transfer past its deadline.
  bool deadline = false;
  // Every request fails with this error (after recording it as sent).
  std::optional<Err> failure;
  // Routes answered with this status and body instead (method + " " + path).
  std::vector<std::pair<std::string, std::pair<int, std::string>>> failing;
  // Adds commands of a test's own to the real tree before it runs.
  std::function<void(Command& root)> extend;
  // Where the login is kept, with a session over it and its refresh lock at
  // `lockPath` (commands that read or change the login); none when unset.
  std::shared_ptr<store::Store> store;
  std::string lockPath;

  // Each request as "METHOD path body" (the body on one line), sorted: the
  // lookups beside a main request may go out in any order.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const call& k : sent) {
      std::string line = k.method + " " + k.url.substr(k.url.find("/api/v1/") + 8);
      if (k.body) line += " " + oneLine(*k.body);
      out.push_back(std::move(line));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // A JSON text on one line: white space outside strings dropped.
  static std::string oneLine(std::string_view pretty) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < pretty.size(); ++i) {
      const char ch = pretty[i];
      if (inString) {
        out += ch;
        if (ch == '\\' && i + 1 < pretty.size())
          out += pretty[++i];
        else if (ch == '"')
          inString = false;
        continue;
      }
      if (ch == '"') inString = true;
      if (ch == '\n' || ch == ' ') continue;  // outside a string, layout only
      out += ch;
    }
    return out;
  }

  // A configuration directory of the test's own, once per process, so that
  // nothing a command keeps (the name cache, update state) lands in the real one.
  static void privateConfigDir() {
    static const bool done = [] {
      static char dir[] = "/tmp/budgora-unit-XXXXXX";
      if (!mkdtemp(dir)) return false;
      setenv("BUDGORA_CONFIG_DIR", dir, 1);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      });
      return true;
    }();
    (void)done;
  }

  int run(std::vector<std::string> args) {
    privateConfigDir();
    std::mutex m;
    scopedAppFactory factory([&](const Command& c) -> Result<app> {
      const std::string apiURL = "http://127.0.0.1:1";
      httpclient::Client http = httpclient::Client::New("test");
      app a{.apiURL = apiURL,
            .http = http,
            .store = store,
            .session =
                store ? std::make_shared<auth::Session>(apiURL, http, store, lockPath) : nullptr,
            .stdOut = &c.out(),
            .stdErr = &c.errStream(),
            .out = ui::NewWithColor(c.out(), false),
            .errs = ui::NewWithColor(c.errStream(), false),
            .in = nullptr,
            .inFd = -1,
            .json = c.globals().json,
            .quiet = c.globals().quiet};
      a.transport = [&](const Context&, const call& k) -> Result<Answer> {
        std::lock_guard lock(m);
        sent.push_back(k);
        if (deadline) return fail(Err::of(ErrDeadlineExceeded));
        if (failure) return fail(*failure);
        const std::string key = k.method + " " + k.url.substr(k.url.find("/api/v1/") + 8);
        for (const auto& [route, answer] : failing)
          if (route == key) {
            return fail(auth::asErr(auth::ParseHTTPError(answer.first, {}, answer.second)));
          }
        for (const auto& [route, body] : routes)
          if (route == key) return Answer{body, {}, 200};
        return fail(output::failure(output::Exit::Failed, "not found: " + key));
      };
      return a;
    });
    std::ostringstream o, e;
    auto root = NewRoot("test");
    if (extend) extend(*root);
    code = ExecuteRoot(*root, args, Streams{o, -1, e, -1});
    out = o.str();
    err = e.str();
    return code;
  }
};

using route = std::pair<std::string, std::string>;

// A row of a group's table: a command line, the answers it gets besides the
// group's usual ones, what it must send (sorted, as `lines` gives them) and
// what it prints; it must succeed.
struct textCase {
  std::vector<std::string> args;
  std::vector<route> answers;
  std::vector<std::string> sent;
  std::string out, err;
};

// Runs each row with its answers and then `usual`, and checks all of it.
inline void expectTexts(const std::vector<textCase>& cases, const std::vector<route>& usual) {
  for (const textCase& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = k.answers;
    p.routes.insert(p.routes.end(), usual.begin(), usual.end());
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
    EXPECT_EQ(p.out, k.out);
    EXPECT_EQ(p.err, k.err);
  }
}

}  // namespace budgora::cmd
