#include "cli/shell.h"

#include <exception>

#include "cli/stdout.h"
#include "cli/usage.h"
#include "ui/ui.h"

namespace budgora::cmd {

void wrapArgs(Command& c) {
  if (!c.argCheck()) {
    if (!c.hasSubcommands() || c.hasRun()) return;
    c.args(noArgs());
    c.run([](const Context&, Command& cmd, std::vector<std::string>) -> Result<> {
      return fail(usagef(cmd, "{} needs a subcommand", cmd.path()));
    });
    c.markGroupOnly();
  }
  ArgCheck declared = c.argCheck();
  c.args([declared](const Command& cmd, const std::vector<std::string>& args) -> Result<> {
    auto r = declared(cmd, args);
    if (r) return r;
    if (cmd.hasSubcommands() && !args.empty())
      return fail(usagef(cmd, "unknown command {} for {}", quote(args[0]), quote(cmd.path())));
    return fail(usageError(cmd, r.error()));
  });
}

bool jsonRequested(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--json" || a == "--json=true") return true;
  }
  return false;
}

output::Error recordFor(const Err& err) {
  if (const output::Error* rec = output::recordOf(err)) return *rec;
  output::Error rec = output::record(output::Exit::Usage, err.message(), "fix the command line");
  if (rec.Msg.size() > 14 && rec.Msg.starts_with("unknown command"))
    rec.Msg += " (see `budgora --help`)";
  return rec;
}

int reportFailure(const Command& root, const Err& err, const std::vector<std::string>& args,
                  const Context& ctx, const Streams& streams) {
  output::Error rec = recordFor(err);
  if (ctx.cancelled() && !rec.Silent) {
    // A change that may have gone through keeps that advice.
    const bool maybeSaved = rec.Hint == output::kHintMaybeSaved;
    rec = output::record(output::Exit::Unavailable, "interrupted",
                         maybeSaved ? std::string(output::kHintMaybeSaved) : std::string());
  }
  // A failure never ends as success, whatever code the record was given.
  if (rec.Code <= 0) rec.Code = static_cast<int>(output::Exit::Failed);
  if (rec.Silent || rec.Msg.empty()) return rec.Code;

  ui::Term t = ui::New(streams.err, streams.errFd);
  // The message often quotes the service or names it sent: it stays one line
  // and carries no control of its own. The JSON document keeps it as it was.
  std::string line = output::OneLine(ui::CleanLine(rec.Msg));
  t.Println(t.Color ? t.Fail(line) : "budgora: " + line);
  t.Flush();
  if ((root.globals().json || jsonRequested(args)) && !root.globals().wroteJSON) {
    (void)output::JSON(streams.out, rec.Doc());
    streams.out.flush();
  }
  return rec.Code;
}

int ExecuteRoot(Command& root, const std::vector<std::string>& args, const Streams& streams) {
  Context::installInterruptHandler();
  Context ctx = Context::interruptible();
  int code = 0;
  try {
    root.setOutput(streams.out, streams.outFd);
    root.setErrOutput(streams.err, streams.errFd);
    root.setContext(ctx);
    Result<> r = executeTree(root, args);
    // Every command's output ends here. Output that could not be written is
    // what the run ends with, whatever the command returned: its own error is
    // then most often that very write (the JSON writer's, for one).
    streams.out.flush();
    if (!streams.out)
      r = fail(output::asErr(outputFailure(streams.out, root.globals().changedData)));
    if (!r) code = reportFailure(root, r.error(), args, ctx, streams);
  } catch (const std::exception& e) {
    // Nothing in the tree throws on purpose; still, end with a line and a code.
    streams.err << "budgora: " << output::OneLine(ui::CleanLine(e.what())) << "\n";
    code = 1;
  }
  Context::releaseInterruptHandler();
  return code;
}

}  // namespace budgora::cmd
