// The assistant's tools for agents and scripts: the catalogue (`tools`), one
// tool run directly (`call`), and many tool and API calls at once (`batch`).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "core/context.h"
#include "core/err.h"
#include "jsonx/jsonx.h"
#include "ui/ui.h"

namespace budgora::cmd {

struct app;
namespace kit {
class screen;
}

std::unique_ptr<Command> newToolsCmd();
std::unique_ptr<Command> newCallCmd();
std::unique_ptr<Command> newBatchCmd();

namespace agents {

// ---- Input schemas (schema.cpp) ----

// One node of a tool's input schema; only what the digest shows is read.
struct Schema {
  jsonx::Value type;  // a text or an array of texts
  std::string description;
  jsonx::Array enumeration;
  jsonx::Value defaultValue;
  std::string ref;
  std::vector<std::string> required;
  std::vector<Schema> items;  // none or one
  std::vector<Schema> anyOf, oneOf;
  std::vector<std::pair<std::string, Schema>> properties;  // in written order
};
// A node decoded from JSON; a member of the wrong kind anywhere fails the whole.
Result<Schema> decodeSchema(const jsonx::Value& v);
// "string or null", "array of integer", "Money", "any".
std::string typeName(const Schema& s);
// The properties listed under a node: its own, or its items' (first variant
// that has some); none when no variant has any.
Schema fields(const Schema& s);
// The parameter lines of a node's properties, nested down to depth 3.
void writeParams(std::string& out, const ui::Term& t, const Schema& s, const std::string& indent,
                 int width, int depth);

// ---- The catalogue (tools.cpp) ----

struct Tool {
  std::string name;
  std::string description;
  std::string inputSchema;   // raw JSON
  jsonx::Value requirement;  // "requires"
  bool available = false;
};
// The entries of the catalogue answer (its "tools"), schemas as written.
Result<std::vector<Tool>> decodeTools(std::string_view body);
std::string plainToolList(const std::vector<Tool>& tools);
std::string toolList(const ui::Term& t, const std::vector<Tool>& tools);
std::string toolPage(const ui::Term& t, const Tool& tool);
// The catalogue as the service sent it, and its entries.
struct Catalogue {
  std::vector<Tool> tools;
  std::string body;
};
// GET "chat/tools"; an answer that is not a catalogue is "unreadable tool list".
Result<Catalogue> loadCatalogue(const Context& ctx, const app& a);

// The catalogue: the answer as it came with --json, else the list (colour
// rows at a colour terminal, plain columns otherwise).
Result<> printCatalogue(const kit::screen& s, const Catalogue& c, bool json);
// One tool: its record with --json, else its page.
void printTool(const kit::screen& s, const Tool& tool, bool json);

// ---- One tool run on the service (tool_call.cpp) ----

// POST "chat/tools/call" with {"name", "args", "chat_id"} (a blank chat sends
// null); the decoded answer, whatever its "ok".
Result<jsonx::Value> callTool(const Context& ctx, const app& a, std::string_view name,
                              jsonx::Object args, std::string_view chat);
// "NAME failed: MESSAGE (HINT)" for an answer whose "ok" is not true, on one
// clean line.
std::string failureMessage(const jsonx::Value& answer);

// ---- What `call` prints (call.cpp) ----

// A refusal: its line on stderr (and the answer with --json), then the
// silent failure whose exit code is 1.
Result<> printRefusal(const kit::screen& s, const jsonx::Value& answer, bool json);
// The warning of a result the service cut short, if it was.
void warnCut(const kit::screen& s, const jsonx::Value& answer);
// The result (`bytes`, as marshalIndent makes it) on stdout; at a colour
// terminal the summary and duration follow on stderr.
Result<> printResult(const kit::screen& s, const jsonx::Value& answer, const std::string& bytes,
                     bool json);
struct savedFile {
  std::string path;
  size_t written = 0;  // what went to the file, its closing line feed included
  size_t size = 0;     // the result's own size
};
// The line (or, with --json, the document) after --out wrote the result.
Result<> printSaved(const kit::screen& s, const jsonx::Value& answer, const savedFile& file,
                    bool json);

// ---- Arguments of `call` (call_args.cpp) ----

// A JSON value when the text is exactly one (numbers kept as written), else the text.
jsonx::Value parseValue(std::string_view text);
// Sets each top-level member of the object in `bytes` on `target`; the
// message of a usage error otherwise (`label` names the source).
Result<> mergeJSONObject(jsonx::Object& target, std::string_view bytes, std::string_view label);
// One "key=value" of --arg onto `target`.
Result<> setArg(jsonx::Object& target, std::string_view pair);

}  // namespace agents
}  // namespace budgora::cmd
