// One assistant turn followed over its event stream: what the client learns
// about it, the printer that shows the reply while it is written, running the
// stream (resuming it after a drop) and finishing with the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "core/context.h"
#include "core/err.h"
#include "jsonx/jsonx.h"
#include "output/output.h"
#include "ui/ui.h"

namespace budgora::assistant {

struct turnState {
  std::string chatID;
  std::string turnID;
  int64_t lastSeq = -1;
  std::string reply;
  // Tool records in the order their calls were first seen; `toolsByCall`
  // indexes the same records.
  std::vector<std::shared_ptr<jsonx::Object>> tools;
  std::map<std::string, std::shared_ptr<jsonx::Object>> toolsByCall;
  std::vector<std::string> importIDs;
  std::vector<jsonx::Value> documents;
  std::vector<std::string> notices;
  std::string status;  // "", "done", "error" or "canceled"
  std::string errorCode, errorMessage;
  std::string limit;
  // The stream ended for good without its end event and the server no longer
  // had the turn: what was shown may be only part of the reply.
  bool cutShort = false;
};

// Prints the reply as it streams: text goes out as soon as it cannot be the
// start of an import link; a possible link is held until its line ends, so
// that it can become the review line instead.
class replyPrinter {
 public:
  replyPrinter(const cmd::app& a, std::function<void()> stopSpinner);

  // Writes without flushing: `flush` shows it, once per piece of the stream
  // received rather than once per delta, so that a long reply costs a write
  // per network read and not per few characters.
  void write(std::string_view text);
  void flush();
  void endLine();
  // A progress line on stderr (coloured or plain), ending an open reply line
  // first when both streams are colour terminals.
  void progress(std::string_view coloured, std::string_view plain);
  bool pending() const { return !run_.empty() || openLine_; }

 private:
  void stop();
  void closeLine();

  const cmd::app& a_;
  std::function<void()> stopSpinner_;
  bool stopped_ = false;
  std::string run_;
  bool openLine_ = false;
};

// Whether the line is an import link; its 36-character id in `id`.
bool importLink(std::string_view line, std::string* id = nullptr);
// The review line for an import id on this terminal.
std::string reviewLine(const ui::Term& t, std::string_view id);
// Every line of the text that is an import link made the review line.
std::string renderReply(const ui::Term& t, std::string_view text);

// Applies one event to the turn and the screen; true ends the current stream.
bool onEvent(const cmd::app& a, std::string_view id, std::string_view event, std::string_view data,
             turnState& t, replyPrinter& p);

// Runs the turn from the first request to a terminal event, resuming a dropped
// stream after the last sequence seen.
Result<> streamTurn(const Context& ctx, const cmd::app& a, std::string_view method,
                    std::string_view path, turnState& t, const cmd::Body& body);

// Cancels the turn on an interrupt, prints the outcome and gives the result.
// `ctx` is the command's (its deadline tells a time-out), `c` the command.
Result<> finishTurn(const Context& ctx, const cmd::Command& c, const cmd::app& a,
                    const turnState& t, const Result<>& streamed);

// The --json outcome document; with `failed`, a turn whose stream failed:
// status "error" and the failure's record as its error.
jsonx::Value turnDocument(const turnState& t, const output::Error* failed = nullptr);

// The waits before the resumes: 500 ms, 1 s, 1.5 s.
inline constexpr int kMaxResumes = 3;
inline constexpr std::chrono::milliseconds kResumeStep{500};
inline constexpr std::chrono::seconds kCancelBudget{3};
// The body of an answer that is not an event stream is read this far.
inline constexpr size_t kMaxNonStream = size_t{64} << 10;

}  // namespace budgora::assistant
