// `update`: check the release server now and install in the foreground. It
// runs outside the per-command wrapper: no login, no --timeout, the parser's
// context (ended by an interrupt).
#include "cmd/update/update.h"

#include <fmt/format.h>

#include "app/classify.h"
#include "httpclient/httpclient.h"
#include "output/output.h"
#include "ui/ui.h"
#include "update/eligibility.h"
#include "update/release.h"

namespace budgora::cmd {
namespace {

constexpr const char* kLong =
    "Check for a new budgora version right away and install it (budgora also updates itself in "
    "the\nbackground, at most once a day). --check only says whether one is available.\nWorks "
    "with BUDGORA_NO_AUTO_UPDATE set; a copy installed with Homebrew, `go install` or\n`cargo "
    "install` is updated with that tool instead.";

struct Flags {
  bool check = false;
};

// Progress goes to standard error, which leaves standard output to the result and keeps --json
// output parseable. With --quiet the spinner is made on a terminal that leads nowhere, so callers
// can stop it without asking which kind they have.
ui::Spinner spin(Command& c, const std::string& label) {
  if (c.globals().quiet) return ui::Nowhere().Spin(label);
  return ui::New(c.errStream(), c.errFd()).Spin(label);
}

// Puts the prefix before the cause's message and picks the exit code. The tests use is(), which
// searches the whole chain, so a rejection wrapped several times is still recognised. Anything
// else goes to classify with its cause attached.
Err classified(const std::string& prefix, const Err& cause) {
  Err e = Err::wrapf(prefix, cause);
  // Neither a release that failed its proof nor a setting that cannot be
  // used gets better by waiting: they are not the network's failures.
  if (cause.is(update::ErrRejected))
    return output::failure(output::Exit::Failed, e.message(),
                           "nothing was installed; do not retry, report the release to Budgora");
  if (cause.is(update::ErrBadSetting))
    return output::failure(output::Exit::Usage, e.message(), "fix the setting");
  return output::asErr(classify(e));
}

Result<> runUpdate(const Context& ctx, Command& c, const Flags& f) {
  const std::string running = c.globals().version;
  const update::Version have = update::Parse(running);
  // A running version that does not parse cannot be compared with the latest, so the command stops
  // before any request.
  if (!have.ok) return fail(output::failure(output::Exit::Usage, update::Blocked(running)));
  const auto client = httpclient::Client::New(running);

  ui::Spinner s = spin(c, "Checking for updates");
  auto latest = update::Latest(ctx, client);
  // Stopped before the result is examined, so the spinner has ended on both paths by the time a
  // message is printed.
  s.Stop();
  if (!latest) return fail(classified("cannot check for updates", latest.error()));
  const update::Version next = update::Parse(*latest);
  const ui::Term out = ui::New(c.out(), c.outFd());
  const update_cmd::said said{.running = running, .latest = *latest, .json = c.globals().json};
  // Comes before the --check test, so a current copy is told it is the latest with or without the
  // flag.
  if (update_cmd::upToDate(next, have)) return update_cmd::sayLatest(out, said);
  if (f.check) return update_cmd::sayAvailable(out, said);

  // Asked only after --check has been answered: a copy that may not replace itself can still learn
  // that a newer version exists. An empty reason means nothing stands in the way.
  if (std::string why = update::Blocked(running); !why.empty())
    return fail(output::failure(output::Exit::Usage, "cannot update: " + why));
  ui::Term et = ui::New(c.errStream(), c.errFd());
  s = spin(c, "Downloading budgora " + et.Bold(ui::CleanLine(*latest)));
  auto path = update::Install(ctx, client, *latest);
  s.Stop();
  // Another update holding the work is not a failure of this one, so its message is shown without
  // the "update failed" prefix.
  if (!path && path.error().is(update::ErrUpdateRunning))
    return fail(output::failure(output::Exit::Unavailable, path.error().message()));
  if (!path) return fail(classified("update failed", path.error()));
  // A lower version gets this far only when a release build is running, since upToDate has already
  // returned for the other builds.
  return update_cmd::sayInstalled(out, said, path->string(), update::Compare(next, have) < 0);
}

}  // namespace

namespace update_cmd {

namespace {

// The path appears only after an install. "version" stays the one that was running: going from
// 1.4.0 to 1.5.0 gives latest 1.5.0, updated true, version 1.4.0. Without an install, updated is
// false, and comparing latest with version tells whether one is available.
Result<> emit(const ui::Term& t, const said& s, bool updated, const std::string& path = "") {
  jsonx::Object doc;
  doc.set("latest", s.latest);
  if (!path.empty()) doc.set("path", path);
  doc.set("updated", updated);
  doc.set("version", s.running);
  return output::JSON(*t.W, doc);
}

}  // namespace

Result<> sayLatest(const ui::Term& t, const said& s) {
  if (s.json) return emit(t, s, false);
  if (t.Color)
    t.Println(t.Success("budgora " + t.Bold(s.running) + " is the latest version"));
  else
    t.Write(fmt::format("budgora {} is the latest version\n", s.running));
  t.Flush();
  return {};
}

Result<> sayAvailable(const ui::Term& t, const said& s) {
  if (s.json) return emit(t, s, false);
  if (t.Color)
    t.Println(t.Yellow("↑") + " budgora " + t.Bold(s.latest) + " is available " +
              t.Dim("(you have " + s.running + ")") + t.Dim(". Run ") + t.Accent("budgora update") +
              t.Dim(" to install it."));
  else
    t.Write(
        fmt::format("budgora {} is available (installed: {}); run `budgora update` to install it\n",
                    s.latest, s.running));
  t.Flush();
  return {};
}

// The path is shown in plain and JSON output, the rollback note only in colour; elsewhere a
// rollback shows from the two version numbers.
Result<> sayInstalled(const ui::Term& t, const said& s, const std::string& path, bool older) {
  if (s.json) return emit(t, s, true, path);
  if (t.Color) {
    t.Println(t.Success("Updated budgora " + t.Dim(s.running) + " → " + t.Bold(s.latest)));
    if (older) t.Println("  " + t.Dim("The release was rolled back, so this is an older version."));
  } else {
    t.Write(fmt::format("updated budgora {} to {} ({})\n", s.running, s.latest, path));
  }
  t.Flush();
  return {};
}

bool upToDate(const update::Version& latest, const update::Version& running) {
  int cmp = update::Compare(latest, running);
  return cmp == 0 || (cmp < 0 && !running.isRelease());
}

}  // namespace update_cmd

std::unique_ptr<Command> newUpdateCmd() {
  auto c = Command::make("update", "Update budgora to the latest version now");
  c->longHelp(kLong);
  // The command keeps the record; the parser fills it and the callback reads it through the
  // captured reference.
  auto& f = c->own<Flags>();
  c->flag(f.check, "check", "only say whether a new version is available");
  c->args(noArgs());
  c->run([&f](const Context& ctx, Command& cmd, std::vector<std::string>) {
    return runUpdate(ctx, cmd, f);
  });
  return c;
}

}  // namespace budgora::cmd
