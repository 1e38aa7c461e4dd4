/*
 * Maps ASCII case byte by byte, and trims or splits text into views that point into the caller's
 * buffer, so that buffer must outlive what trimSpace, trimASCII and fields return.
 */
#include "core/text.h"

#include <algorithm>

#include "core/utf8.h"

namespace budgora {

namespace {

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperASCII(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string asciiLower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lowerASCII);
  return out;
}

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), upperASCII);
  return out;
}

bool equalASCIIFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerASCII(x) == lowerASCII(y);
         });
}

std::string_view trimSpace(std::string_view s) {
  // The scan runs forwards, since decode needs the first byte of a unit. These start values make
  // begin >= end hold when no unit is kept, so blank text gives an empty view. A malformed byte is
  // not white space and is kept.
  size_t begin = s.size(), end = 0;
  for (size_t i = 0; i < s.size();) {
    utf8::Unit u = utf8::decode(s, i);
    if (!utf8::isSpace(u.cp)) {
      begin = std::min(begin, i);
      end = i + u.len;
    }
    i += u.len;
  }
  return begin >= end ? std::string_view() : s.substr(begin, end - begin);
}

std::string_view trimASCII(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  // The check above found a byte to keep, so this second search cannot give npos.
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    utf8::Unit u = utf8::decode(s, i);
    if (utf8::isSpace(u.cp)) {
      // start is npos between words, so a run of spaces adds no empty word.
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += u.len;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace budgora
