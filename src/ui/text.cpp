// Width-aware text helpers. All of them walk the text unit by unit with the
// strict decoder, so malformed input never splits a code point or crashes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "ui/ui.h"

namespace budgora::ui {
namespace {

// Bidirectional embeddings, overrides and isolates: they reorder what follows
// on screen, so outside text could show one thing and hold another.
bool isBidiControl(char32_t cp) {
  // Both ranges include their ends: the first holds the embeddings and overrides, the second the
  // isolates.
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool isControl(char32_t cp) {
  // Line feed and tab are spared here and left to breaksLine, while carriage return and ESC count
  // as controls. Dropping ESC alone disarms a sequence: ESC "[31m" becomes the plain text "[31m".
  return (cp < 0x20 && cp != '\n' && cp != '\t') || (cp >= 0x7F && cp <= 0x9F) || isBidiControl(cp);
}

// What a one-line text shows instead of a line break or tab: one space, so
// the words stay apart and no text can start a row of its own.
bool breaksLine(char32_t cp) { return cp == '\n' || cp == '\t' || cp == 0x2028 || cp == 0x2029; }

// The cleaned text; `oneLine` also turns line breaks and tabs into spaces.
std::string cleaned(std::string_view s, bool oneLine) {
  auto dirty = [oneLine](char32_t cp) {
    return cp == utf8::kInvalid || isControl(cp) || (oneLine && breaksLine(cp));
  };
  // The first pass only looks for a unit that needs changing; text without one is returned as a
  // plain copy.
  std::size_t i = 0;
  for (; i < s.size();) {
    const utf8::Unit u = utf8::decode(s, i);
    if (dirty(u.cp)) break;
    i += u.len;
  }
  if (i == s.size()) return std::string(s);
  // Everything before i has passed the check, so it is copied whole and the second pass resumes at
  // the first dirty unit.
  std::string out(s.substr(0, i));
  out.reserve(s.size());
  for (; i < s.size();) {
    const utf8::Unit u = utf8::decode(s, i);
    if (u.cp == utf8::kInvalid) {
      out += utf8::kReplacement;
    } else if (oneLine && breaksLine(u.cp)) {
      out += ' ';
    } else if (!isControl(u.cp)) {
      out.append(s.substr(i, u.len));
    }
    i += u.len;
  }
  return out;
}

// The words are views into s, so s must outlive them. A run of spaces closes at most one word, so
// no empty words appear.
std::vector<std::string_view> splitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Unit u = utf8::decode(s, i);
    if (utf8::isSpace(u.cp)) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += u.len;
  }
  // A word that reaches the end of the text has no space after it to close it.
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

std::string_view trimRightSpaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Clean(std::string_view s) { return cleaned(s, false); }

std::string CleanLine(std::string_view s) { return cleaned(s, true); }

// Finished style sequences are copied as they are and each stretch between them goes through
// cleaned. An ESC that starts anything else stays in its stretch and is dropped there: ESC "[1m"
// survives, while ESC "[2J" stops at "J" and leaves "[2J".
std::string CleanLineKeepingStyles(std::string_view s) {
  std::string out;
  size_t from = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\x1b' || i + 1 >= s.size() || s[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
    if (j >= s.size() || s[j] != 'm') continue;
    out += cleaned(s.substr(from, i - from), true);
    out.append(s.substr(i, j + 1 - i));
    from = j + 1;
    // The loop's own increment then steps past the "m".
    i = j;
  }
  out += cleaned(s.substr(from), true);
  return out;
}

int VisibleWidth(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
      // A sequence cut off before its final byte runs to the end of the text and adds no width.
      i = j < s.size() ? j + 1 : j;
      continue;
    }
    i += utf8::decode(s, i).len;
    ++n;
  }
  return n;
}

std::string Pad(std::string_view s, int width) {
  std::string out(s);
  const int w = VisibleWidth(s);
  if (w < width) out.append(static_cast<std::size_t>(width - w), ' ');
  return out;
}

std::string Truncate(std::string_view s, int n) {
  // A limit of zero or less means no limit. It is tested first because the cast would turn a
  // negative n into a huge number.
  if (n <= 0 || utf8::count(s) <= static_cast<std::size_t>(n)) return std::string(s);
  std::string out;
  std::size_t i = 0;
  // The loop has no end check: it relies on the count above having found more than n code points.
  for (int k = 0; k < n - 1; ++k) {
    const utf8::Unit u = utf8::decode(s, i);
    if (u.cp == utf8::kInvalid) {
      out += utf8::kReplacement;
    } else {
      out.append(s.substr(i, u.len));
    }
    i += u.len;
  }
  // With n = 4, "ab cdef" is cut to "ab ", trimmed to "ab" and ends as "ab…".
  out.resize(trimRightSpaces(out).size());
  out += "…";
  return out;
}

std::string Wrap(std::string_view s, int width, std::string_view indent) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  // Width 80 with a 4-column indent leaves 76. Width 20 would leave 16, which is raised to 20, so
  // indented lines can then be wider than width.
  const std::size_t room =
      static_cast<std::size_t>(std::max(20, width - static_cast<int>(utf8::count(indent))));

  std::vector<std::string> lines;
  auto wrapLine = [&](std::string_view line) {
    line = trimRightSpaces(line);
    // An empty line has no first non-space; min turns that npos into the line's size.
    const std::size_t leadLen = std::min(line.find_first_not_of(' '), line.size());
    const std::string_view lead = line.substr(0, leadLen);
    const std::vector<std::string_view> words = splitWords(line.substr(leadLen));
    if (words.empty()) {
      lines.emplace_back();
      return;
    }
    std::string cur = std::string(lead) + std::string(words[0]);
    std::size_t curLen = utf8::count(cur);
    for (std::size_t k = 1; k < words.size(); ++k) {
      const std::size_t wl = utf8::count(words[k]);
      // With room 20 and 12 used, a word of 7 fits exactly (12 + 1 + 7) and one of 8 starts a new
      // line. A word longer than room is never split. The leading spaces are repeated on each
      // continuation line.
      if (curLen + 1 + wl > room) {
        lines.push_back(std::move(cur));
        cur = std::string(lead) + std::string(words[k]);
        curLen = utf8::count(cur);
      } else {
        cur += ' ';
        cur.append(words[k]);
        curLen += 1 + wl;
      }
    }
    lines.push_back(std::move(cur));
  };

  std::size_t start = 0;
  while (true) {
    const std::size_t nl = s.find('\n', start);
    wrapLine(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }

  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k) out += '\n';
    // Blank lines get no indent, so they carry no trailing spaces.
    if (!lines[k].empty()) out.append(indent);
    out += lines[k];
  }
  return out;
}

}  // namespace budgora::ui
