// `imports` (alias `import`): review statement imports the assistant read,
// change their lines and account, and confirm, undo or discard them, or
// delete the stored original.
#include <fmt/format.h>

#include "cmd/imports/imports.h"

namespace budgora::cmd {

namespace {

using namespace imports;
using kit::need;

constexpr const char* kGroupLong =
    "Statement imports: card bills and bank statements the assistant read. An import in\n"
    "\"review\" writes nothing until it is confirmed. Make one with\n"
    "`budgora ask \"import this statement\" --attach bill.pdf`. With no subcommand it lists the\n"
    "newest imports.\n"
    "\n"
    "Each line becomes, when confirmed, one of five things: an expense, income (with its\n"
    "kind), a repayment (money a person paid back, with who), lent (money sent to a person\n"
    "who owes it back, with who), or nothing (not recorded: a transfer between your\n"
    "accounts, a card bill payment, an investment move). Change what a line becomes with\n"
    "`budgora imports line <import> <line> --as …`.";

constexpr const char* kGroupExample =
    "  budgora imports\n"
    "  budgora imports show 3f2a…\n"
    "  budgora imports line 3f2a… 9c1d… --action skip\n"
    "  budgora imports line 3f2a… 9c1d… --as income --income-kind dividends\n"
    "  budgora imports line 3f2a… 9c1d… --as repayment --person \"Ana\"\n"
    "  budgora imports line 3f2a… 9c1d… --as lent --person \"Bob\"\n"
    "  budgora imports account 3f2a… \"Visa\"\n"
    "  budgora imports confirm 3f2a… --yes";

// A function rather than a constant because the income kinds are joined in from incomeKinds(), so
// the help names the same list that the --income-kind check uses.
std::string lineLong() {
  return fmt::format(
      "Change one line of an import in review.\n"
      "\n"
      "  --as expense|income|repayment|lent|not-recorded   what the line becomes (not-recorded "
      "= skip)\n"
      "  income takes --income-kind ({}; default other)\n"
      "  repayment needs --person (who paid you back); lent needs --person (who the money went "
      "to)\n"
      "  --action add|match|skip|look, --category, --owner mine|other\n"
      "  --amount in your main currency (for a line in another currency the rate follows)\n"
      "\n"
      "--as expense|income|repayment|lent on a line that is skipped or needs a look also sets it "
      "to add.\n"
      "--action match links a line to what it was matched to (an expense, income, or lent /\n"
      "repaid entry already recorded). A skipped line turned into income, a repayment or lent\n"
      "that is already recorded becomes a match (--action add records it again).",
      fmt::join(incomeKinds(), ", "));
}

struct listFlags {
  int limit = 20;
  bool all = false;
};

// Called for both the bare group and its `list` subcommand, so the two behave alike. Each call
// makes its own flags, owned by the command it is given, which keeps the reference in the lambda
// valid when the command runs.
void listOn(Command& c) {
  auto& f = c.own<listFlags>();
  c.flag(f.limit, "limit", "how many to show");
  c.flag(f.all, "all", "every import");
  c.args(noArgs());
  c.run(run([&f](const Context& ctx, app& a, Command&, std::vector<std::string>) -> Result<> {
    ui::Spinner s = a.spin("Loading imports");
    // A limit of 0 stands for no limit, which is how --all reaches every import, whatever --limit
    // says.
    auto items = a.pageAll(ctx, "imports", 50, f.all ? 0 : f.limit);
    // Stopped before the result is unpacked, so the spinner has ended whether an error or the list
    // follows.
    s.Stop();
    jsonx::Object o;
    // The imports gathered from the pages are wrapped again as "items", so that printing and any
    // other output of `show` work from one document.
    o.set("items", TRY(std::move(items)));
    const jsonx::Value doc(std::move(o));
    return a.show(doc, [&] { printList(kit::screen(a), doc, {}); });
  }));
}

std::unique_ptr<Command> showCmd() {
  auto c = Command::make("show <import_id>", "Show an import and every line with what it will do");
  c->args(exactly(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // The id is checked while the path is built, so a bad one ends the command before any
        // request.
        const std::string path = TRY(kImports.itemPath(cmd, args[0]));
        // The lookups are combined with | because printImport is handed all three: the currency,
        // the categories and the accounts.
        return kit::showItem(ctx, a, "Loading the import", path, "",
                             need::currency | need::categories | need::accounts, printImport);
      }));
  return c;
}

std::unique_ptr<Command> lineCmd() {
  auto c = Command::make(
      "line <import_id> <line_id>",
      "Change one line of an import in review (record type, action, category, owner, amount)");
  c->longHelp(lineLong());
  auto& f = c->own<lineFlags>();
  bindLine(*c, f);
  c->args(exactly(2));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string route = TRY(kImports.itemPath(cmd, args[0]));
        // A line is addressed beneath its import, so this resource is built at run time from the
        // import's own path. Both ids go through itemPath before anything is sent.
        const kit::resource lines{.noun = "line", .path = route + "/lines", .item = "line"};
        const std::string path = TRY(lines.itemPath(cmd, args[1]));
        // Making the source fetches nothing. lineChange asks it for the line only when the flags
        // given do not settle the outcome, so a plain change such as --owner mine needs no GET of
        // the import.
        lineSource current(a, route, args[0], args[1]);
        // If a flag is refused, TRY returns here and the PATCH is not sent. The body holds only
        // the fields that the flags set or imply.
        jsonx::Object body = TRY(lineChange(ctx, a, cmd, f, current));
        return kit::writeBeside(ctx, a, "Saving", "PATCH", path, std::move(body), need::none,
                                printLineSaved);
      }));
  return c;
}

std::unique_ptr<Command> accountCmd() {
  auto c = Command::make(
      "account <import_id> <account|none>",
      "Set the account a statement is for (its lines are recorded on it); while in review");
  c->example(
      "  budgora imports account 3f2a… \"Visa\"\n"
      "  budgora imports account 3f2a… none");
  c->args(exactly(2));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string path = TRY(kImports.itemPath(cmd, args[0]));
        // Accounts are resolved before the write, so a reference that fails leaves the import as
        // it was. An empty optional is the `none` case, not an error.
        const std::optional<std::string> id = TRY(a.accountRef(ctx, cmd, trimSpace(args[1])));
        jsonx::Object body;
        // For `none` the key is sent with an explicit null, which takes the account off; leaving
        // the key out would not say that.
        body.set("accountId", id ? jsonx::Value(*id) : jsonx::Value());
        return kit::writeBeside(ctx, a, "Saving", "PATCH", path, std::move(body), need::accounts,
                                printAccountSaved);
      }));
  return c;
}

// confirm, undo and delete-file: one shape from six texts.
kit::actionVerb<> stateChange(std::string use, std::string shortHelp, std::string doneWord,
                              std::string method, std::string suffix, std::string question) {
  // doneWord is copied into the label and into the lambda, not moved like the other texts, because
  // it is used twice. The lambda captures it by value since it runs long after this function has
  // returned.
  return {.use = std::move(use) + " <import_id>",
          .shortHelp = std::move(shortHelp),
          .label = doneWord,
          .method = std::move(method),
          .suffix = std::move(suffix),
          .question = std::move(question),
          .done = [doneWord](const kit::screen& s, const jsonx::Value& answer, const kit::lookups&,
                             const std::vector<std::string>&) {
            // An answer without an import status prints the done word alone.
            const std::string status = jsonx::Str(answer, "import", "status");
            s.done(status.empty() ? doneWord : doneWord + " · status " + status);
          }};
}

}  // namespace

std::unique_ptr<Command> newImportsCmd() {
  kit::group g(kImports, "imports",
               "Statement imports: review lines, confirm, undo, delete the original file");
  g.aliases({"import"}).longHelp(kGroupLong).example(kGroupExample);
  // The root gets the listing itself, so `budgora imports` works with no subcommand.
  listOn(g.root());
  auto list = Command::make("list", "List imports, newest first");
  listOn(*list);
  // The three actions differ only in their texts, method and suffix: confirm and undo are POSTs to
  // /confirm and /undo, while delete-file sends DELETE to /file. Each has its own question, worded
  // for what it changes.
  return g.command(std::move(list))
      .command(showCmd())
      .command(lineCmd())
      .command(accountCmd())
      .action(stateChange(
          "confirm",
          "Write the import's lines (expenses, income, repayments, money lent) as one undoable "
          "batch",
          "Confirmed", "POST", "/confirm", "Confirm this import and write its lines?"))
      .action(stateChange("undo", "Undo a confirmed import, or discard one still in review",
                          "Undone", "POST", "/undo", "Undo (or discard) this import?"))
      .action(
          stateChange("delete-file", "Delete the stored original statement file (cannot be undone)",
                      "Deleted the file", "DELETE", "/file", "Delete the original file for good?"))
      .build();
}

}  // namespace budgora::cmd
