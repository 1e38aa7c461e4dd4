// `onboarding`: the app's first-run steps from the terminal: whether they
// were done and the goal choices, or the answers (main currency, goal, rough
// income), or --skip.
#include <fmt/format.h>

#include "cmd/profile/profile.h"

namespace budgora::cmd {

namespace {

using namespace profile;

constexpr const char* kLong =
    "The app's first-run steps. With no flags it shows whether they were done and the goal\n"
    "choices. --currency sets the main currency (converts existing records; asks first); --goal\n"
    "is one of the goal ids, with an optional --goal-text; --income a rough monthly income. The\n"
    "goal and the income go to the profile (`budgora profile`). --skip marks it done without\n"
    "answers.";

constexpr const char* kExample =
    "  budgora onboarding\n"
    "  budgora onboarding --goal save --goal-text \"a flat by 2028\" --income 4200\n"
    "  budgora onboarding --skip";

// GET me and config under one spinner: {"onboardedAt", "goals"}.
Result<> showStatus(const Context& ctx, app& a) {
  // The answers come back in the order of the paths asked for: got[0] is "me" and got[1] is
  // "config". Changing that list means changing the indexes below.
  auto got = TRY(kit::loadAll(ctx, a, "Loading", {"me", "config"}));
  jsonx::Object doc;
  doc.set("onboardedAt", jsonx::Get(got[0], "user", "onboardedAt"));
  const jsonx::Value& goals = jsonx::Get(got[1], "onboarding", "goals");
  // Whatever config holds, "goals" ends up as an array, so a reader of the document finds an empty
  // list rather than null.
  doc.set("goals", goals.isArray() ? goals : jsonx::Value(jsonx::Array()));
  const jsonx::Value v(std::move(doc));
  return a.show(v, [&] { printOnboarding(kit::screen(a), v); });
}

}  // namespace

std::unique_ptr<Command> newOnboardingCmd() {
  auto c = Command::make(
      "onboarding", "First-run setup: main currency, main goal, rough monthly income (or --skip)");
  c->longHelp(kLong).example(kExample);
  // The flags belong to the command because the handler below keeps a reference to them and runs
  // after this function has returned.
  auto& f = c->own<onboardingFlags>();
  bindOnboarding(*c, f);
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
    jsonx::Object body = TRY(onboardingBody(cmd, f));
    // An empty body means no answers were given, which shows the status. With --skip the empty
    // body goes on to the POST instead.
    if (body.empty() && !f.skip) return showStatus(ctx, a);
    // Of the answers, only a new main currency asks first, as it converts existing records. If the
    // confirmation fails, TRY returns before anything is sent.
    if (const jsonx::Value* code = body.find("mainCurrency"))
      TRY(a.confirm(
          cmd, f.yes,
          "Change the main currency to " + jsonx::Str(*code) + " and convert every record?"));
    return kit::writeBeside(
        ctx, a, "Saving", "POST", "onboarding", std::move(body), kit::need::none,
        [](const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
          s.done("Onboarding done", undoHint(answer));
        });
  }));
  return c;
}

}  // namespace budgora::cmd
