// The profile ("About you") and the first-run steps: the checks of sections
// and texts, the bodies each command sends (pure functions of the flags and
// arguments, testable without a server) and the printers.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::profile {

// "goals", "about", "money", "plan", "decisions", "questions", "log": the
// order of display and of every message that lists them.
const std::vector<std::string>& sections();

// The word trimmed and lower-cased, when it is a section (or "summary" when
// that is allowed); otherwise "unknown section %q; sections: …".
Result<std::string> sectionArg(const Command& c, std::string_view word, bool summary);

// The most read from standard input or a file.
inline constexpr size_t kMaxText = size_t{1} << 20;
// The text of set and summary: --file, else "-" (standard input), else the
// first argument, each without trailing line breaks.
Result<std::string> textArg(const Command& c, std::istream* in,
                            const std::vector<std::string>& args, const std::string& file);

// {"monthlyIncome": null} for blank or "none", else the amount as typed
// without its currency sign.
jsonx::Object incomeBody(std::string_view amount);

struct onboardingFlags {
  std::string currency, goal, goalText, income;
  bool skip = false, yes = false;
};
void bindOnboarding(Command& c, onboardingFlags& f);
// The body, from the flags on the command line; "--skip takes no other flags".
Result<jsonx::Object> onboardingBody(const Command& c, const onboardingFlags& f);

// The whole profile, or one section (the summary alone for "summary").
void printProfile(const kit::screen& s, const jsonx::Value& profile, std::string_view section,
                  std::string_view currency);
// "Done on …" or "Not done yet.", then the goal choices. `doc` is
// {"onboardedAt", "goals"}.
void printOnboarding(const kit::screen& s, const jsonx::Value& doc);
// "Saved …" (or "Nothing changed") with the undo hint.
void printSaved(const kit::screen& s, const jsonx::Value& answer, std::string_view what);

}  // namespace budgora::cmd::profile
