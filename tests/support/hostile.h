// Texts an attacker would put where a printer shows outside text, and the
// check that none of their controls reached the output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"

namespace budgora::hostile {

struct Text {
  const char* name;
  std::string text;
  bool json;  // can travel in a JSON text (valid UTF-8)
};

// A colour that the program itself never writes, so that finding it means the
// data's own escape code got through.
inline const std::string kDataColour = "\x1b[5;35m";

inline const std::vector<Text>& texts() {
  static const std::vector<Text> all = {
      {"csi colour", kDataColour + "Red\x1b[0m", true},
      {"osc title, bel", "\x1b]0;owned\x07title", true},
      {"osc title, st", "\x1b]0;owned\x1b\\title", true},
      {"raw c1 csi",
       "x\x9b"
       "2Jy",
       false},
      {"u+009b csi",
       "x\xC2\x9B"
       "2Jy",
       true},
      {"carriage return", "ok\rforged", true},
      {"forged row",
       "Lunch\nAmount       \xE2\x82\xAC"
       "9.50",
       true},
      {"tab", "a\tb", true},
      {"bidi override", "abc\xE2\x80\xAEgnp.exe", true},
      {"bidi isolate",
       "\xE2\x81\xA6"
       "isolated\xE2\x81\xA9",
       true},
      {"invalid utf-8", "bad\xFF\xFE\xC0\xAF", false},
  };
  return all;
}

// What escape codes the output may hold.
enum class Escapes {
  none,  // plain output: not one ESC
  sgr,   // a terminal: only the program's SGR codes and "\x1b[K"
};

// The first thing in `out` that no outside text may put there, or "" when
// there is none: malformed UTF-8, a C0 control other than the line feed
// (and tab unless `oneLine`), DEL, a C1 control, a bidirectional control, an
// escape other than the allowed ones, or the data's own colour. With `oneLine`
// a line feed is a fault too.
inline std::string leak(std::string_view out, Escapes esc, bool oneLine = false) {
  if (out.find(kDataColour) != std::string_view::npos) return "the data's colour code";
  for (size_t i = 0; i < out.size();) {
    const utf8::Unit u = utf8::decode(out, i);
    const char32_t cp = u.cp;
    const std::string at = " at byte " + std::to_string(i);
    if (cp == utf8::kInvalid) return "malformed UTF-8" + at;
    if (cp == 0x1b) {
      if (esc == Escapes::none) return "ESC" + at;
      size_t j = i + 1;
      if (j >= out.size() || out[j] != '[') return "an escape that is not CSI" + at;
      ++j;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() || (out[j] != 'm' && out[j] != 'K')) return "a CSI that is not SGR" + at;
      i = j + 1;
      continue;
    }
    const bool c0 = cp < 0x20 && cp != '\n' && !(cp == '\t' && !oneLine);
    if (c0 || (cp >= 0x7f && cp <= 0x9f)) return "control U+" + std::to_string(cp) + at;
    if (oneLine && cp == '\n') return "a line feed" + at;
    if ((cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069)) return "bidi" + at;
    i += u.len;
  }
  return "";
}

}  // namespace budgora::hostile
