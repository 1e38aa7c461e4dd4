// What the service sends, shown on a real terminal through the shared layers:
// error lines after a spinner, raw answers of `api` and `call` whether colour
// is on or off, and the lines `call` adds. Nothing of the answer's own
// controls reaches the terminal; on a pipe the raw answers keep every byte.
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"
#include "jsonx/jsonx.h"
#include "output/output.h"
#include "support/hostile.h"
#include "support/pty.h"

using namespace budgora;
using apptest::errLines;
using hostile::Escapes;

namespace {

// Title change, screen clear, C1 CSI, bidi override, blink.
const std::string kHostile =
    "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
    "5m\xe2\x80\xae" +
    hostile::kDataColour + "red";

std::string withoutSpinner(std::string s) {
  for (size_t at; (at = s.find("\r\x1b[K")) != std::string::npos;) s.erase(at, 4);
  return s;
}

class OnATerminal : public ledgertest::Ledger {
 protected:
  // The colour terminal of `Ledger::terminal`, with `env` entries replacing
  // the ones of the same name.
  testpty::Options terminal(std::vector<std::string> args, std::vector<std::string> env = {}) {
    testpty::Options o = Ledger::terminal(std::move(args));
    for (auto& e : env) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(o.env, [&](const std::string& have) { return have.starts_with(name); });
      o.env.push_back(std::move(e));
    }
    return o;
  }

  std::string shown(const testpty::Options& o, int code) {
    auto r = testpty::Run(o);
    EXPECT_TRUE(r.has_value()) << r.error();
    if (!r) return {};
    EXPECT_EQ(r->exitCode, code) << r->output;
    return errLines(withoutSpinner(r->output));
  }

  std::string serviceError(const std::string& message) {
    jsonx::Object err, body;
    err.set("code", "NOPE");
    err.set("message", message);
    body.set("error", std::move(err));
    return output::toCompactJSON(body);
  }
};

}  // namespace

// The failure line after a spinner, for a refusal and for an outage.
TEST_F(OnATerminal, ErrorLinesAfterASpinnerCarryNoControls) {
  for (int status : {403, 404, 503}) {
    // The message in the service's error document, and a body that is not
    // JSON at all (its bytes become the message).
    for (const std::string& body : {serviceError(kHostile), kHostile}) {
      sb_->clearFaults();
      answer("GET", "/api/v1/expenses", status, body, {{"Content-Type", "text/plain"}});
      const std::string s = shown(terminal({"expenses", "list"}), status == 503 ? 5 : 1);
      EXPECT_EQ(hostile::leak(s, Escapes::sgr), "") << status << ": " << s;
      EXPECT_NE(s.find("red"), std::string::npos) << s;
    }
  }
}

// Colour off on a terminal (NO_COLOR, TERM=dumb, an agent's shell) still is a
// terminal: the raw answer is cleaned. A pipe gets the bytes as they came.
TEST_F(OnATerminal, RawAnswersAreCleanedForATerminalWithoutColour) {
  // The service's own bytes: JSON escapes for what JSON requires, the C1
  // control and the bidi override raw.
  const std::string body = R"({"name":"\u001b]0;owned\u0007\u001b[2J)"
                           "\xc2\x9b"
                           "5m\xe2\x80\xae"
                           R"(\u001b[5;35mred"})";
  // Not JSON at all: printed as it is, so the raw bytes hold the controls.
  const std::string text = "plain " + kHostile;
  for (const std::string& answerBody : {body, text}) {
    sb_->clearFaults();
    answer("GET", "/api/v1/me", 200, answerBody);
    for (std::vector<std::string> env :
         {std::vector<std::string>{"NO_COLOR=1"}, {"TERM=dumb"}, {"CLAUDECODE=1"}, {}}) {
      const bool colour = env.empty();
      const std::string s = shown(terminal({"api", "GET", "me"}, env), 0);
      EXPECT_EQ(hostile::leak(s, colour ? Escapes::sgr : Escapes::none), "")
          << (colour ? "colour" : env[0]) << ": " << s;
      EXPECT_NE(s.find("red"), std::string::npos) << s;
    }
    auto piped = run({"api", "GET", "me"});
    ASSERT_EQ(piped.code, 0) << piped.err;
    if (answerBody == text) {
      EXPECT_EQ(piped.out, text + "\n");
    } else {
      EXPECT_EQ(piped.out, output::Pretty(body) + "\n") << "a pipe keeps the bytes";
    }
  }
}

TEST_F(OnATerminal, ToolResultsAndTheirSuccessLineCarryNoControls) {
  jsonx::Object ans;
  ans.set("ok", true);
  ans.set("name", "list_categories");
  ans.set("result", kHostile);
  ans.set("summary", "done " + kHostile);
  ans.set("duration_ms", kHostile);
  answer("POST", "/api/v1/chat/tools/call", 200, output::toCompactJSON(ans));
  for (std::vector<std::string> env : {std::vector<std::string>{}, {"NO_COLOR=1"}}) {
    const bool colour = env.empty();
    const std::string s = shown(terminal({"call", "list_categories", "{}"}, env), 0);
    EXPECT_EQ(hostile::leak(s, colour ? Escapes::sgr : Escapes::none), "") << s;
    EXPECT_NE(s.find("red"), std::string::npos) << s;
  }
  // The spinner's label is styled by the program, not stripped to its codes.
  auto r = testpty::Run(terminal({"call", "list_categories", "{}"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->output.find("[1mlist_categories"), r->output.find("\x1b[1mlist_categories") + 1)
      << r->output;
}
