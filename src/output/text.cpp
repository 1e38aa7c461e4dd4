// Text shorteners for one-line messages.
#include "core/text.h"
#include "core/utf8.h"
#include "output/output.h"
#include "output/utf8.h"

namespace budgora::output {

namespace {

constexpr size_t kMaxLine = 300;

}  // namespace

std::string FirstSentence(std::string_view text) {
  std::string_view s = trimASCII(text);
  if (size_t nl = s.find('\n'); nl != std::string_view::npos) s = s.substr(0, nl);
  if (size_t stop = s.find(". "); stop != std::string_view::npos) s = s.substr(0, stop + 1);
  return std::string(s);
}

std::string OneLine(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (char c : trimASCII(text)) {
    if (isASCIISpace(c)) {
      if (folded.back() != ' ') folded += ' ';  // never first: the text is trimmed
    } else {
      folded += c;
    }
  }
  // Count code points; a byte that does not start a UTF-8 sequence counts as
  // one, so a cut never falls inside a sequence, valid or not.
  size_t points = 0, cut = 0;
  for (size_t i = 0; i < folded.size();) {
    size_t len = utf8::validLen(folded, i);
    i += len ? len : 1;
    if (++points == kMaxLine - 1) cut = i;
    if (points > kMaxLine) {
      folded.resize(cut);
      folded += "…";
      return folded;
    }
  }
  return folded;
}

}  // namespace budgora::output
