// Any bytes through the cleaning the printers use: what comes out is valid
// UTF-8 with no C0 control but line feed and tab, no DEL, no C1 control (as a
// byte or as U+0080-U+009F) and no bidirectional control; what must stay on
// one line has no line feed or tab either. Cleaning twice changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "format/format.h"
#include "output/output.h"
#include "ui/ui.h"

namespace {

using namespace budgora;

void check(std::string_view out, bool oneLine, const char* what) {
  for (size_t i = 0; i < out.size();) {
    const utf8::Unit u = utf8::decode(out, i);
    const char32_t cp = u.cp;
    const bool allowed = cp == '\n' || cp == '\t';
    const bool bad = cp == utf8::kInvalid || (cp < 0x20 && (!allowed || oneLine)) ||
                     (cp >= 0x7f && cp <= 0x9f) || (cp >= 0x202a && cp <= 0x202e) ||
                     (cp >= 0x2066 && cp <= 0x2069);
    if (bad) {
      fprintf(stderr, "%s let U+%X through at byte %zu\n", what, unsigned(cp), i);
      abort();
    }
    i += u.len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string clean = ui::Clean(in), line = ui::CleanLine(in);
  check(clean, false, "Clean");
  check(line, true, "CleanLine");
  if (ui::Clean(clean) != clean || ui::CleanLine(line) != line) abort();
  check(cmd::cell(in).str(), true, "cell");
  check(output::OneLine(line), true, "the error line");
  check(cmd::one(in, 40), true, "one");

  // The first byte splits the rest into an amount and a currency.
  const std::string_view rest = size ? in.substr(1) : in;
  const size_t cut = size ? std::min<size_t>(data[0], rest.size()) : 0;
  const std::string_view amount = rest.substr(0, cut), currency = rest.substr(cut);
  check(cmd::money(amount, currency), true, "money");
  check(cmd::moneyShort(amount, currency), true, "moneyShort");
  check(cmd::signedPct(amount), true, "signedPct");
  check(cmd::friendlyTime(in), true, "friendlyTime");
  check(cmd::shortDate(in), true, "shortDate");
  check(cmd::monthName(in), true, "monthName");
  return 0;
}
