/*
 * Writes the profile, the onboarding status and the outcome of a profile change to the screen. The
 * profile has two shapes: a named section comes out as bare text, while the whole has bold
 * headings and follows the order of sections(). The profile and onboarding printers flush the
 * screen themselves; printSaved leaves its one line to done.
 */
#include <fmt/format.h>

#include "cmd/profile/profile.h"

namespace budgora::cmd::profile {
namespace {

std::string capitalised(std::string_view name) {
  std::string out(name);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = char(out[0] - 'a' + 'A');
  return out;
}

// A text of many lines, cleaned; "—" when blank.
std::string textOrDash(std::string_view text) {
  return trimSpace(text).empty() ? "—" : clean(text);
}

}  // namespace

void printProfile(const kit::screen& s, const jsonx::Value& p, std::string_view section,
                  std::string_view currency) {
  const ui::Term& t = s.out();
  std::ostream& w = s.stream();
  if (!section.empty()) {
    // An empty section prints nothing at all here, unlike the "—" of the full view.
    if (const std::string text = jsonx::Str(p, section); !text.empty()) w << clean(text) << '\n';
    s.flush();
    return;
  }
  w << t.Bold("Summary") << '\n' << textOrDash(jsonx::Str(p, "summary")) << "\n\n";
  const std::string income = jsonx::Str(p, "monthlyIncome");
  w << t.Bold("Monthly income") << "  "
    << (income.empty() ? "not set" : money(income, currency) + " a month") << '\n';
  for (const std::string& name : sections())
    w << '\n' << t.Bold(capitalised(name)) << '\n' << textOrDash(jsonx::Str(p, name)) << '\n';
  if (const std::string at = jsonx::Str(p, "updatedAt"); !at.empty())
    w << '\n' << t.Dim("Updated " + cell(at).str()) << '\n';
  s.flush();
}

void printOnboarding(const kit::screen& s, const jsonx::Value& doc) {
  const ui::Term& t = s.out();
  const std::string at = jsonx::Str(doc, "onboardedAt");
  // The first ten characters are the date of an ISO timestamp: "2026-12-03T08:15:00Z" shows as
  // "2026-12-03". A shorter text is taken whole.
  s.stream() << (at.empty() ? std::string("Not done yet.")
                            : "Done on " + cell(at.substr(0, 10)).str() + ".")
             << '\n';
  table tb{.headers = {"GOAL", "MEANS"}, .rows = {}, .right = {}};
  for (const jsonx::Value& g : jsonx::List(doc, "goals"))
    tb.rows.push_back({jsonx::Str(g, "id"), jsonx::Str(g, "label")});
  tb.print(s.stream(), t);
  s.flush();
}

void printSaved(const kit::screen& s, const jsonx::Value& answer, std::string_view what) {
  // A null batchId means the change produced no batch, so there is nothing to undo and the "Saved"
  // words would mislead.
  if (jsonx::IsNull(answer, "batchId")) {
    s.done("Nothing changed");
    return;
  }
  s.done(what, undoHint(answer));
}

}  // namespace budgora::cmd::profile
