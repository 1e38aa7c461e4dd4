// An app that only prints into strings: no store, no session, no terminal,
// for the tests of what commands write.
#pragma once

#include <sstream>

#include "app/app.h"
#include "httpclient/httpclient.h"
#include "ui/ui.h"

namespace budgora::cmd {

struct Printing {
  explicit Printing(bool color = false, bool json = false, bool quiet = false)
      : a{.apiURL = "http://127.0.0.1:1",
          .http = httpclient::Client::New("test"),
          .store = nullptr,
          .session = nullptr,
          .stdOut = &out,
          .stdErr = &err,
          .out = ui::NewWithColor(out, color),
          .errs = ui::NewWithColor(err, color),
          .in = nullptr,
          .inFd = -1,
          .json = json,
          .quiet = quiet} {}
  std::ostringstream out, err;
  app a;
};

}  // namespace budgora::cmd
