// `call`: one of the assistant's tools run directly on the service, without
// the AI, its result printed (or saved) as JSON.
#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "app/app.h"
#include "cli/usage.h"
#include "cmd/agents/agents.h"
#include "cmd/api/api.h"
#include "cmd/kit/kit.h"
#include "cmd/kit/screen.h"
#include "core/text.h"
#include "format/format.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

// Runs one tool by name and delivers its answer. readArgs merges the flags and positional text
// into a single argument object, callBody sends it through agents::callTool while a spinner shows,
// and the decoded answer then goes to one of printRefusal, printResult or printSaved. Results go
// to the output stream, while refusals go to the error terminal, so a script can read stdout
// without filtering it. The --json switch changes what those three functions print, not the
// request.
struct CallFlags {
  std::string argsFile;
  std::vector<std::string> args;
  std::string out;
  std::string chat;
};

constexpr const char* kCallLong =
    "Call one of the Budgora assistant's tools directly, without the AI.\n"
    "Arguments come from a JSON object (positional, or - for stdin), --args-file, and repeated\n"
    "--arg key=value. An --arg value is parsed as JSON when it is valid JSON (123, true, null,\n"
    "[\"a\"]) and taken as a string otherwise; quoting forces a string (--arg 'query=\"123\"').\n"
    "They merge in the order file, positional, then --arg overrides.\n"
    "Schemas are strict: send every listed field, null for a nullable one you do not need, and\n"
    "nothing else (see `budgora tools <name>`).\n"
    "The result (JSON) goes to stdout; a tool error goes to stderr with exit 1. --json prints\n"
    "the whole answer {name, ok, result, error, summary, duration_ms, truncation}.\n"
    "Writes are logged in History as actor \"ai\" and are undone like the assistant's.";

constexpr const char* kCallExample =
    "  budgora call list_expenses '{\"month\":\"2026-11\",\"category_id\":null,\"query\":null,"
    "\"limit\":20}'\n"
    "  budgora call list_expenses --args-file args.json --out expenses.json\n"
    "  echo '{}' | budgora call list_categories -\n"
    "  budgora call start_statement_import --chat 7c1e... --arg account_id=null "
    "--arg "
    "'lines=[{\"occurred_on\":\"2026-11-03\",\"description\":\"Coffee\",\"amount\":\"3.20\"}]'";

}  // namespace

namespace agents {

// Writes the message to the error terminal before the JSON document, so the two never mix on one
// stream. If writing the JSON fails, that failure is returned instead of the Failed record.
Result<> printRefusal(const kit::screen& s, const jsonx::Value& answer, bool json) {
  const std::string msg = failureMessage(answer);
  const ui::Term& errs = s.errs();
  errs.Println(errs.Color ? errs.Fail(msg) : "budgora: " + msg);
  errs.Flush();
  if (json) TRY(output::JSON(s.stream(), answer));
  output::Error e = output::record(output::Exit::Failed, msg);
  // The text has already been written above; the mark tells the receiver of the error so, while
  // the record still carries the exit status.
  e.Silent = true;
  return fail(output::asErr(std::move(e)));
}

// Does nothing unless the answer holds a "truncation" object. callBody calls it for --json and
// --out as well, before the result is delivered.
void warnCut(const kit::screen& s, const jsonx::Value& answer) {
  if (const jsonx::Object* cut = jsonx::Obj(answer, "truncation"))
    s.warn("the result was cut: " + ui::CleanLine(jsonx::Str(jsonx::Value(*cut), "hint")));
}

Result<> printSaved(const kit::screen& s, const jsonx::Value& answer, const savedFile& file,
                    bool json) {
  if (json) {
    jsonx::Object doc;
    doc.set("ok", true);
    doc.set("name", jsonx::Get(answer, "name"));
    doc.set("path", file.path);
    // This is the count on disk, including the line feed writeOut may add, while the coloured line
    // below shows the size before it. A text result of abc has size 3 and written 4.
    doc.set("bytes", int64_t(file.written));
    doc.set("summary", jsonx::Get(answer, "summary"));
    return output::JSON(s.stream(), doc);
  }
  const ui::Term& out = s.out();
  if (out.Color)
    out.Println(out.Success("Saved the result to " + out.Bold(ui::CleanLine(file.path)) + " " +
                            out.Dim("(" + byteSize(int64_t(file.size)) + ")")));
  else
    out.Write(fmt::format("wrote {} bytes to {}\n", file.written, file.path));
  out.Flush();
  return {};
}

Result<> printResult(const kit::screen& s, const jsonx::Value& answer, const std::string& bytes,
                     bool json) {
  if (json) return output::JSON(s.stream(), answer);
  const ui::Term& out = s.out();
  if (!out.Color) {
    // An empty result stays empty and a text ending in a line break gets no second one; abc
    // becomes abc plus a line feed.
    out.Write(out.Verbatim(bytes.empty() || bytes.ends_with('\n') ? bytes : bytes + "\n"));
    out.Flush();
    return {};
  }
  const jsonx::Value& result = jsonx::Get(answer, "result");
  // For a text result, bytes holds the bare characters from marshalIndent and not a quoted JSON
  // string, so it is cleaned as text instead of being formatted as JSON.
  out.Println(result.isString() ? ui::Clean(bytes) : out.JSON(bytes));
  out.Flush();
  const ui::Term& errs = s.errs();
  // The summary and duration go to the error terminal, which leaves only the result on stdout.
  errs.Println(errs.Success(
      ui::CleanLine(jsonx::Str(answer, "summary")) +
      errs.Dim(fmt::format(" · {} ms", ui::CleanLine(jsonx::Str(answer, "duration_ms"))))));
  errs.Flush();
  return {};
}

}  // namespace agents

namespace {

// Each source is merged over the one before it. With {"month":"2026-11","limit":5} in the file,
// {"limit":10} as the positional object and --arg limit=20, the result keeps the month and has
// limit 20. Stdin is read only when the positional text is exactly "-". The first source that
// fails ends the merge with a usage error.
Result<jsonx::Object> readArgs(app& a, Command& c, const CallFlags& f, const std::string& json) {
  jsonx::Object args;
  if (!f.argsFile.empty()) {
    const std::string bytes = TRY(kit::asUsage(c, readFile(f.argsFile), "cannot read --args-file"));
    TRY(kit::asUsage(c, agents::mergeJSONObject(args, bytes, "--args-file")));
  }
  if (!json.empty()) {
    std::string bytes = json;
    if (json == "-")
      bytes = TRY(kit::asUsage(c, readAll(a.in), "cannot read arguments from stdin"));
    TRY(kit::asUsage(c, agents::mergeJSONObject(args, bytes, "the JSON arguments")));
  }
  // Pairs apply in the order given, so of --arg limit=5 --arg limit=7 the second stays.
  for (const std::string& pair : f.args) TRY(kit::asUsage(c, agents::setArg(args, pair)));
  return args;
}

Result<> callBody(const Context& ctx, app& a, Command& c, const CallFlags& f,
                  const std::vector<std::string>& args) {
  // Arguments are merged before the spinner starts and before anything is sent, so a malformed one
  // costs no request.
  jsonx::Object argObject = TRY(readArgs(a, c, f, args.size() > 1 ? args[1] : ""));
  const std::string name = ui::CleanLine(args[0]);
  ui::Spinner s = a.spin("Running " + (a.errs.Color ? a.errs.Bold(name) : name));
  auto called = agents::callTool(ctx, a, args[0], std::move(argObject), f.chat);
  // Stopped before TRY can return, so neither an error nor the result is printed while the spinner
  // is running.
  s.Stop();
  const jsonx::Value answer = TRY(std::move(called));
  // Comes before the "ok" test, so refused calls are noted too.
  if (const jsonx::Object* o = answer.asObject()) a.noteToolAnswer(*o);

  const kit::screen screen(a);
  // Tested before writeOut, so a refused call leaves an existing --out file untouched.
  if (!jsonx::Bool(answer, "ok")) return agents::printRefusal(screen, answer, a.json);
  const std::string bytes = marshalIndent(jsonx::Get(answer, "result"));
  agents::warnCut(screen, answer);
  if (f.out.empty()) return agents::printResult(screen, answer, bytes, a.json);
  const size_t n = TRY(writeOut(f.out, bytes));
  return agents::printSaved(screen, answer, {.path = f.out, .written = n, .size = bytes.size()},
                            a.json);
}

}  // namespace

std::unique_ptr<Command> newCallCmd() {
  auto c = Command::make("call <tool> [<json-args>|-]",
                         "Call one of the assistant's tools directly and print its JSON result");
  c->longHelp(kCallLong).example(kCallExample);
  // The run callback below captures f by reference, so the flags must live as long as the command
  // does.
  auto& f = c->own<CallFlags>();
  c->flag(f.argsFile, "args-file", "read the arguments (a JSON object) from this file");
  c->flag(f.args, "arg", "set one argument, key=value (repeatable; overrides the other sources)");
  c->flag(f.out, "out", "write the result to this file instead of stdout").shorthand('o');
  c->flag(f.chat, "chat",
          "chat id, for tools that work on a chat's attachments (statement import)");
  kit::timeoutFlag(*c, std::chrono::minutes(10));
  // callBody reads args[0] without a check and relies on this lower bound.
  c->args(between(1, 2));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return callBody(ctx, a, cmd, f, args);
  }));
  return c;
}

}  // namespace budgora::cmd
