// `history` lists the change batches, newest first; `undo` reverts them one
// after another in the order given.
#include "cmd/history/history.h"

namespace budgora::cmd {

namespace {

constexpr const char* kHistoryLong =
    "Every change is logged as a batch (one per action), newest first. `budgora undo <batch_id>`\n"
    "reverts one. actor is \"user\" (you, the app, the CLI's plain commands) or \"ai\" (the\n"
    "assistant, or its tools called with `budgora call`).";

constexpr const char* kUndoLong =
    "Undo change batches (see `budgora history`). Several ids are undone one after another in the\n"
    "order given, so give the newest first. A batch that a later, still-applied batch changed\n"
    "again is refused (exit 1): undo that one first.";

// Only the undo route uses this; the list call passes its own "changes" path to listBeside.
const kit::resource kBatch{.noun = "change batch", .path = "changes", .item = "batch"};

}  // namespace

Result<std::string> history::undoPath(const Command& c, std::string_view id) {
  auto p = TRY(kBatch.itemPath(c, id));
  return p + "/undo";
}

namespace {

Result<> undoAll(const Context& ctx, app& a, const Command& c,
                 const std::vector<std::string>& ids) {
  std::vector<std::string> paths;
  // Every id becomes a path before the first POST, so one malformed id ends the command with
  // nothing undone.
  for (const std::string& id : ids) paths.push_back(TRY(history::undoPath(c, id)));
  // One after another: the order given is the order of the reverts.
  std::vector<outcome> outs;
  ui::Spinner s = a.spin("Undoing");
  for (const std::string& path : paths) {
    auto v = a.fetch(ctx, "POST", path);
    // A failed undo does not end the loop: its error is stored at the position of its id, and the
    // ids after it are still tried. reportMany gets ids and outs side by side, so both must keep
    // the same length and order.
    outs.push_back(v ? outcome{std::move(*v), std::nullopt} : outcome{std::nullopt, v.error()});
  }
  s.Stop();
  return a.reportMany(ids, outs, "undone",
                      [](const std::string& id, const jsonx::Value&) { return "Undid " + id; });
}

}  // namespace

std::unique_ptr<Command> newHistoryCmd() {
  auto c = Command::make("history",
                         "Recent changes (by you, the app or the assistant); each can be undone");
  c->longHelp(kHistoryLong);
  // The command owns the flags, and the lambda below captures them by reference, so they must live
  // as long as the command rather than this function.
  auto& f = c->own<kit::pageFlags>();
  f.limit = 30;
  kit::bindPage(*c, f, {.limit = "how many, 1-200", .all = "every change"});
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
    // The limit is checked before the request, so a value out of range costs no call to the
    // service.
    TRY(kit::checkLimit(cmd, f.limit));
    return kit::listBeside(ctx, a, "Loading history", "changes", f, kit::need::none,
                           history::printHistory);
  }));
  return c;
}

std::unique_ptr<Command> newUndoCmd() {
  auto c = Command::make("undo <batch_id>...", "Undo one or more change batches (newest first)");
  c->longHelp(kUndoLong);
  // With at least one id required, undoAll never gets an empty list.
  c->args(atLeast(1));
  c->run(run([](const Context& ctx, app& a, Command& cmd,
                std::vector<std::string> args) -> Result<> { return undoAll(ctx, a, cmd, args); }));
  return c;
}

}  // namespace budgora::cmd
