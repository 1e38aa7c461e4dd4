// Where a printer writes: the output Term and the few message forms a printer
// uses. It reaches no request, so a printer is a pure function of what it is
// handed (the answer and the lookups) and can be tried against expected text.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "cmd/kit/lookups.h"

namespace budgora::cmd::kit {

class screen {
 public:
  explicit screen(const app& a) : a_(a) {}

  const ui::Term& out() const { return a_.out; }
  // The error stream, for a command whose report goes there (a tool's
  // refusal, a run's summary) so that stdout stays the result alone.
  const ui::Term& errs() const { return a_.errs; }
  // --quiet: notes and summaries on the error stream stay unsaid.
  bool quiet() const { return a_.quiet; }
  // The stream under `out`, for a table's print.
  std::ostream& stream() const { return *a_.stdOut; }
  // A note on the error stream (hidden by --quiet): "No income matches."
  void info(std::string_view msg) const { a_.infoText(msg); }
  // "! msg" (always shown, --quiet or not).
  void warn(std::string_view msg) const { a_.warnText(msg); }
  // The success line of a write and its detail line.
  void done(std::string_view line, std::string_view detail = {}) const { a_.done(line, detail); }
  // "N more: --cursor X" under a page, or `text` alone on the last one.
  void moreLine(const jsonx::Value& page, std::string_view text) const { a_.moreLine(page, text); }
  void twoCol(const std::vector<std::pair<std::string, cell>>& rows) const { a_.printTwoCol(rows); }
  void flush() const { a_.stdOut->flush(); }

 private:
  const app& a_;
};

// A printer: the answer (or the item a verb names), and the lookups its verb
// declared.
using view = std::function<void(const screen&, const jsonx::Value&, const lookups&)>;

// The done line "Saved <description> · <amount>" of the item under `key`, with
// its undo hint.
view saved(std::string key);

}  // namespace budgora::cmd::kit
