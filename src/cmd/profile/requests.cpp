/*
 * Turns what was typed for a profile command into a request body or a usage error, without
 * contacting a server. textArg picks one source for a text and sends files and standard input
 * through readBounded, which holds the size cap. Both body builders use JSON null for a field to
 * be cleared. onboardingBody also leaves out the key of a flag that was not given, which it learns
 * from the Command, so bindOnboarding and flag parsing must come before it.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "cmd/profile/profile.h"

namespace budgora::cmd::profile {
namespace {

std::string lowered(std::string_view s) {
  std::string out(trimSpace(s));
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return out;
}

void dropLineEnds(std::string& s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
}

// At most kMaxText bytes; a longer input is refused rather than cut, since a
// cut text sent as the whole would replace a section with part of it.
Result<std::string> readBounded(const Command& c, std::istream& in, std::string_view what) {
  // One byte more than the cap is requested, so an input of exactly 1048576 bytes passes while one
  // of 1048577 is noticed. With a buffer of kMaxText bytes the two would look the same.
  std::string got(kMaxText + 1, '\0');
  in.read(got.data(), std::streamsize(got.size()));
  // An input shorter than the buffer ends the read with eofbit and failbit set, which is the
  // normal case here. Only badbit means a real read error.
  if (in.bad()) return fail(usagef(c, "cannot read {}: read error", what));
  // Cuts off the zero bytes that the buffer was filled with beyond what was read.
  got.resize(size_t(in.gcount()));
  if (got.size() > kMaxText) return fail(usagef(c, "{} is larger than 1 MiB", what));
  dropLineEnds(got);
  return got;
}

}  // namespace

const std::vector<std::string>& sections() {
  static const std::vector<std::string> kSections = {"goals",     "about",     "money", "plan",
                                                     "decisions", "questions", "log"};
  return kSections;
}

Result<std::string> sectionArg(const Command& c, std::string_view word, bool summary) {
  const std::string w = lowered(word);
  // The section names are lower case, so " Goals " is found as "goals". Callers get this
  // normalised word back and should use it rather than what was typed.
  if ((summary && w == "summary") || std::ranges::find(sections(), w) != sections().end()) return w;
  std::vector<std::string> names;
  if (summary) names.push_back("summary");
  names.insert(names.end(), sections().begin(), sections().end());
  return fail(usagef(c, "unknown section {}; sections: {}", quote(w), fmt::join(names, ", ")));
}

Result<std::string> textArg(const Command& c, std::istream* in,
                            const std::vector<std::string>& args, const std::string& file) {
  // A file name wins over the arguments, even when "-" or a text was given too.
  if (!file.empty()) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return fail(usagef(c, "open {}: {}", file, std::strerror(errno)));
    return readBounded(c, f, file);
  }
  if (!args.empty() && args[0] == "-") {
    if (!in) return fail(usagef(c, "cannot read the text from stdin: no standard input"));
    return readBounded(c, *in, "standard input");
  }
  if (!args.empty()) return args[0];
  return fail(usagef(c, "give the text, - for stdin, or --file"));
}

jsonx::Object incomeBody(std::string_view amount) {
  jsonx::Object body;
  body.set("monthlyIncome", clears(amount) ? jsonx::Value() : jsonx::Value(amountArg(amount)));
  return body;
}

void bindOnboarding(Command& c, onboardingFlags& f) {
  c.flag(f.currency, "currency", "main currency (ISO code, e.g. USD, EUR, BRL)");
  c.flag(f.goal, "goal", "main goal: track, spend_less, save, debt or income_drop")
      .choices({"track", "spend_less", "save", "debt", "income_drop"});
  c.flag(f.goalText, "goal-text", "the goal in your own words (optional)");
  c.flag(f.income, "income", "rough monthly income in the main currency (\"none\" for none)");
  c.flag(f.skip, "skip", "mark the first-run steps done without answers");
  c.flag(f.yes, "yes", "do not ask before changing the main currency").shorthand('y');
}

Result<jsonx::Object> onboardingBody(const Command& c, const onboardingFlags& f) {
  jsonx::Object body;
  // Asking whether the flag was given, not whether its value is empty, lets --goal-text "" send a
  // null while leaving the flag out sends no key.
  if (c.changed("currency")) body.set("mainCurrency", asciiUpper(f.currency));
  if (c.changed("goal")) body.set("goal", f.goal);
  if (c.changed("goal-text"))
    body.set("goalText", trimSpace(f.goalText).empty() ? jsonx::Value() : jsonx::Value(f.goalText));
  if (c.changed("income"))
    body.set("monthlyIncome",
             clears(f.income) ? jsonx::Value() : jsonx::Value(amountArg(f.income)));
  // The body serves as the test for other flags, so this must follow the steps that fill it. --yes
  // adds no key and does not count. With --skip alone the body comes back empty, as it does with
  // no flags, so a caller has to read f.skip to tell the two apart.
  if (f.skip && !body.empty()) return fail(usagef(c, "--skip takes no other flags"));
  return body;
}

}  // namespace budgora::cmd::profile
