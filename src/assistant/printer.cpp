// The reply as it streams, and the import links in it made review lines.
#include <algorithm>
#include <regex>

#include "assistant/turn.h"
#include "core/utf8.h"

namespace budgora::assistant {

using cmd::app;

namespace {

constexpr std::string_view kLinkStart = "budgora://import/";

const std::regex& linkPattern() {
  static const std::regex re(
      "^[ \\t\\n\\f\\r]*budgora://import/([0-9A-Fa-f-]{36})[ \\t\\n\\f\\r]*$");
  return re;
}

// A run that might still become an import link: after its leading spaces, a
// prefix of the link's start, or the start followed by more.
bool mightBeLink(std::string_view run) {
  const size_t b = run.find_first_not_of(' ');
  const std::string_view rest = b == std::string_view::npos ? std::string_view() : run.substr(b);
  if (rest.size() <= kLinkStart.size()) return kLinkStart.starts_with(rest);
  return rest.starts_with(kLinkStart);
}

}  // namespace

bool importLink(std::string_view line, std::string* id) {
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(line.begin(), line.end(), m, linkPattern())) return false;
  if (id) *id = m[1].str();
  return true;
}

std::string reviewLine(const ui::Term& t, std::string_view id) {
  const std::string clean = ui::CleanLine(id);
  if (t.Color) return t.Accent("→ Review the import: ") + t.Bold("budgora imports show " + clean);
  return "Review the import: budgora imports show " + clean;
}

std::string renderReply(const ui::Term& t, std::string_view text) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    const std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string id;
    out += importLink(line, &id) ? reviewLine(t, id) : std::string(line);
    if (nl == std::string_view::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

replyPrinter::replyPrinter(const app& a, std::function<void()> stopSpinner)
    : a_(a), stopSpinner_(std::move(stopSpinner)) {}

void replyPrinter::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (stopSpinner_) stopSpinner_();
}

void replyPrinter::write(std::string_view text) {
  stop();
  // What can be shown is gathered and cleaned once per piece: the cleaning
  // works code point by code point, and every character here is whole.
  std::string ready;
  for (size_t i = 0; i < text.size();) {
    if (run_.empty()) {
      // Nothing held: up to the next line feed, space or "b" no character can
      // begin a link, so the stretch is ready as it is.
      const size_t stop = std::min(text.find_first_of("\n b", i), text.size());
      if (stop > i) {
        ready.append(text, i, stop - i);
        openLine_ = true;
        i = stop;
        continue;
      }
    }
    const size_t len = utf8::decode(text, i).len;
    const std::string_view ch = text.substr(i, len);
    i += len;
    if (ch == "\n") {
      if (!ready.empty()) {
        a_.out.Write(ui::Clean(ready));
        ready.clear();
      }
      closeLine();
      continue;
    }
    run_ += ch;
    if (mightBeLink(run_)) continue;
    ready += run_;
    run_.clear();
    openLine_ = true;
  }
  if (!ready.empty()) a_.out.Write(ui::Clean(ready));
}

void replyPrinter::flush() { a_.out.Flush(); }

void replyPrinter::endLine() {
  closeLine();
  a_.out.Flush();
}

void replyPrinter::closeLine() {
  stop();
  std::string run;
  run.swap(run_);
  std::string id;
  if (importLink(run, &id))
    a_.out.Println(reviewLine(a_.out, id));
  else
    a_.out.Println(ui::Clean(run));
  openLine_ = false;
}

void replyPrinter::progress(std::string_view coloured, std::string_view plain) {
  stop();
  // The reply so far goes out before a line on the other stream.
  a_.out.Flush();
  if (a_.errs.Color) {
    if (openLine_ && a_.out.Color) {
      a_.out.Println();
      a_.out.Flush();
      openLine_ = false;
    }
    a_.errs.Println(coloured);
  } else {
    a_.errs.Println(plain);
  }
  a_.errs.Flush();
}

}  // namespace budgora::assistant
