// `call`: one of the assistant's tools run directly on the service, without
// the AI, its result printed (or saved) as JSON.
#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "app/app.h"
#include "cli/usage.h"
#include "cmd/agents/agents.h"
#include "cmd/api/api.h"
#include "core/text.h"
#include "format/format.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

struct CallFlags {
  std::string argsFile;
  std::vector<std::string> args;
  std::string out;
  std::string chat;
  std::string timeout = formatDuration(std::chrono::minutes(10));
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

Result<jsonx::Object> readArgs(app& a, Command& c, const CallFlags& f, const std::string& json) {
  jsonx::Object args;
  if (!f.argsFile.empty()) {
    auto bytes = readFile(f.argsFile);
    if (!bytes) return fail(usagef(c, "cannot read --args-file: {}", bytes.error().message()));
    if (auto m = agents::mergeJSONObject(args, *bytes, "--args-file"); !m)
      return fail(usageError(c, m.error()));
  }
  if (!json.empty()) {
    std::string bytes = json;
    if (json == "-") {
      auto got = readAll(a.in);
      if (!got)
        return fail(usagef(c, "cannot read arguments from stdin: {}", got.error().message()));
      bytes = std::move(*got);
    }
    if (auto m = agents::mergeJSONObject(args, bytes, "the JSON arguments"); !m)
      return fail(usageError(c, m.error()));
  }
  for (const std::string& pair : f.args)
    if (auto s = agents::setArg(args, pair); !s) return fail(usageError(c, s.error()));
  return args;
}

Result<> printFailure(const app& a, const jsonx::Value& answer) {
  const std::string msg = agents::failureMessage(answer);
  a.errs.Println(a.errs.Color ? a.errs.Fail(msg) : "budgora: " + msg);
  a.errs.Flush();
  if (a.json)
    if (auto w = output::JSON(*a.stdOut, answer); !w) return w;
  output::Error e = output::record(output::Exit::Failed, msg);
  e.Silent = true;
  return fail(output::asErr(std::move(e)));
}

Result<> printSaved(const app& a, const jsonx::Value& answer, const std::string& path,
                    const std::string& bytes) {
  auto n = writeOut(path, bytes);
  if (!n) return fail(n.error());
  if (a.json) {
    jsonx::Object doc;
    doc.set("ok", true);
    doc.set("name", jsonx::Get(answer, "name"));
    doc.set("path", path);
    doc.set("bytes", int64_t(*n));
    doc.set("summary", jsonx::Get(answer, "summary"));
    return output::JSON(*a.stdOut, doc);
  }
  if (a.out.Color)
    a.out.Println(a.out.Success("Saved the result to " + a.out.Bold(ui::CleanLine(path)) + " " +
                                a.out.Dim("(" + byteSize(int64_t(bytes.size())) + ")")));
  else
    a.out.Write(fmt::format("wrote {} bytes to {}\n", *n, path));
  a.out.Flush();
  return {};
}

Result<> printCall(const app& a, const jsonx::Value& answer, const std::string& outPath) {
  if (!jsonx::Bool(answer, "ok")) return printFailure(a, answer);
  const std::string bytes = marshalIndent(jsonx::Get(answer, "result"));
  if (const jsonx::Object* cut = jsonx::Obj(answer, "truncation"))
    a.warn("the result was cut: {}", ui::CleanLine(jsonx::Str(jsonx::Value(*cut), "hint")));
  if (!outPath.empty()) return printSaved(a, answer, outPath, bytes);
  if (a.json) return output::JSON(*a.stdOut, answer);
  if (!a.out.Color) {
    a.out.Write(a.out.Verbatim(bytes.empty() || bytes.ends_with('\n') ? bytes : bytes + "\n"));
    a.out.Flush();
    return {};
  }
  const jsonx::Value& result = jsonx::Get(answer, "result");
  a.out.Println(result.isString() ? ui::Clean(bytes) : a.out.JSON(bytes));
  a.out.Flush();
  a.errs.Println(a.errs.Success(
      ui::CleanLine(jsonx::Str(answer, "summary")) +
      a.errs.Dim(fmt::format(" · {} ms", ui::CleanLine(jsonx::Str(answer, "duration_ms"))))));
  a.errs.Flush();
  return {};
}

Result<> callBody(const Context& ctx, app& a, Command& c, const CallFlags& f,
                  const std::vector<std::string>& args) {
  auto argObject = readArgs(a, c, f, args.size() > 1 ? args[1] : "");
  if (!argObject) return fail(argObject.error());
  const std::string name = ui::CleanLine(args[0]);
  ui::Spinner s = a.spin("Running " + (a.errs.Color ? a.errs.Bold(name) : name));
  auto answer = agents::callTool(ctx, a, args[0], std::move(*argObject), f.chat);
  s.Stop();
  if (!answer) return fail(answer.error());
  if (const jsonx::Object* o = answer->asObject()) a.noteToolAnswer(*o);
  return printCall(a, *answer, f.out);
}

}  // namespace

std::unique_ptr<Command> newCallCmd() {
  auto c = Command::make("call <tool> [<json-args>|-]",
                         "Call one of the assistant's tools directly and print its JSON result");
  c->longHelp(kCallLong).example(kCallExample);
  auto& f = c->own<CallFlags>();
  c->flag(f.argsFile, "args-file", "read the arguments (a JSON object) from this file");
  c->flag(f.args, "arg", "set one argument, key=value (repeatable; overrides the other sources)");
  c->flag(f.out, "out", "write the result to this file instead of stdout").shorthand('o');
  c->flag(f.chat, "chat",
          "chat id, for tools that work on a chat's attachments (statement import)");
  c->durationFlag(f.timeout, "timeout", "give up after this long");
  c->args(between(1, 2));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return callBody(ctx, a, cmd, f, args);
  }));
  return c;
}

}  // namespace budgora::cmd
