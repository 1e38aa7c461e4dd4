// `tools`: the assistant's tool catalogue as the service sends it, one line
// per tool, or one tool's page with a digest of its input schema.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app/app.h"
#include "cli/usage.h"
#include "cmd/agents/agents.h"
#include "cmd/kit/screen.h"
#include "output/output.h"

namespace budgora::cmd {

namespace agents {

namespace {

// Fetches the tool catalogue, decodes it and shows either the whole list or one tool. toolsBody
// loads it through loadCatalogue, then hands over to printCatalogue or printTool, and each of
// these picks between JSON, a coloured layout and plain text. A Catalogue carries the raw body
// beside the decoded tools, so that --json can print the service's document instead of one rebuilt
// from the Tool records.
constexpr int kNameColumn = 28;

std::string summaryOf(const Tool& t) { return ui::CleanLine(output::FirstSentence(t.description)); }

}  // namespace

// Reads the body in two ways: decoded values for the type checks and simple members, and raw
// member text for the schemas. One malformed entry fails the whole list.
Result<std::vector<Tool>> decodeTools(std::string_view body) {
  const jsonx::Value answer = TRY(jsonx::DecodeExact(body));
  const jsonx::Value& list = jsonx::Get(answer, "tools");
  if (!list.isArray()) return fail("\"tools\" is not a list");
  // The schemas are kept as they were written: their properties are shown in
  // the service's order, which a re-encoding would sort.
  const auto members = TRY(jsonx::RawMembers(body));
  std::string rawList;
  for (const auto& [k, v] : members)
    if (k == "tools") rawList = v;
  // These are the raw texts of the same array as list, in the same order, so index i names the
  // same tool in both.
  const auto entries = TRY(jsonx::RawElements(rawList));
  std::vector<Tool> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const jsonx::Value& e = (*list.asArray())[i];
    if (!e.isObject()) return fail("a tool is not an object");
    const jsonx::Value& name = jsonx::Get(e, "name");
    const jsonx::Value& desc = jsonx::Get(e, "description");
    const jsonx::Value& avail = jsonx::Get(e, "available");
    // A null passes for each of the three members; a value of another type is refused.
    if ((!name.isNull() && !name.isString()) || (!desc.isNull() && !desc.isString()) ||
        (!avail.isNull() && !avail.isBool()))
      return fail("a tool's name, description or available member has the wrong type");
    Tool t;
    t.name = jsonx::Str(e, "name");
    t.description = jsonx::Str(e, "description");
    // Stands in when the entry has no input_schema. It is valid JSON, so toolDocument can still
    // embed it, and decodeSchema refuses it, so toolPage leaves out its parameter section.
    t.inputSchema = "null";
    const auto raw = TRY(jsonx::RawMembers(entries[i]));
    for (const auto& [k, v] : raw)
      if (k == "input_schema") t.inputSchema = v;
    t.requirement = jsonx::Get(e, "requires");
    t.available = jsonx::Bool(e, "available");
    out.push_back(std::move(t));
  }
  return out;
}

// Works in two passes because a column's width is known only after every row is built. With only
// available tools the second column is 9 wide plus 2 spaces; a single "unavailable" makes it 11
// plus 2. Trailing spaces are removed, so a tool without a summary leaves no padding at the line's
// end.
std::string plainToolList(const std::vector<Tool>& tools) {
  std::vector<std::array<std::string, 3>> rows;
  size_t w0 = 0, w1 = 0;
  for (const Tool& t : tools) {
    rows.push_back(
        {ui::CleanLine(t.name), t.available ? "available" : "unavailable", summaryOf(t)});
    w0 = std::max(w0, size_t(ui::VisibleWidth(rows.back()[0])));
    w1 = std::max(w1, size_t(ui::VisibleWidth(rows.back()[1])));
  }
  std::string out;
  for (const auto& r : rows) {
    std::string line = ui::Pad(r[0], int(w0 + 2)) + ui::Pad(r[1], int(w1 + 2)) + r[2];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string toolList(const ui::Term& t, const std::vector<Tool>& tools) {
  int longest = 0;
  for (const Tool& tool : tools) longest = std::max(longest, int(tool.name.size()));
  // The name column is as wide as the longest name but at most kNameColumn, so one very long name
  // does not squeeze every summary.
  const int f = std::min(longest, kNameColumn);
  const int w = t.Width();
  std::string out =
      "\n  " + t.Bold(fmt::format("{} Budgora assistant tools", tools.size())) + "\n\n";
  for (const Tool& tool : tools) {
    const std::string summary = summaryOf(tool);
    const std::string name = ui::CleanLine(tool.name);
    // An entry the service cannot run here keeps its place, marked as such.
    const std::string mark = tool.available ? t.Green("✓ ") : t.Dim("✗ ");
    // The 7 is the two-space indent, the two-column mark and the three-space gap. At width 80 with
    // a 28-wide column, 45 columns remain for the summary; below width 55 fewer than 20 would
    // remain, and the summary moves to wrapped lines under the name. A name longer than the column
    // also takes that form.
    if (int(tool.name.size()) <= f && w - f - 7 >= 20) {
      out += "  " + mark + ui::Pad(t.AccentBold(name), f) + "   " +
             t.Dim(ui::Truncate(summary, w - f - 7)) + "\n";
    } else {
      out += "  " + mark + t.AccentBold(name) + "\n" + t.Dim(ui::Wrap(summary, w, "      ")) + "\n";
    }
  }
  out += "\n  " + t.Dim("Details: ") + t.Accent("budgora tools <name>") + t.Dim("   Call: ") +
         t.Accent("budgora call <name> '<json>'") + t.Dim("   Many at once: ") +
         t.Accent("budgora batch") + "\n\n";
  return out;
}

// A schema that cannot be decoded is not an error here: the page simply has no parameter section
// and still points to the full schema.
std::string toolPage(const ui::Term& t, const Tool& tool) {
  const std::string name = ui::CleanLine(tool.name);
  std::string out = "\n  " + t.AccentBold(name);
  if (!tool.available) out += "  " + t.Dim("(not available here)");
  out += "\n\n" + ui::Wrap(ui::Clean(tool.description), t.Width(), "  ") + "\n";
  auto raw = jsonx::DecodeExact(tool.inputSchema);
  // Carries the JSON error over into a schema result, so the test below covers both ways of
  // failing.
  auto schema = raw ? decodeSchema(*raw) : Result<Schema>(std::unexpected(raw.error()));
  if (schema && !schema->properties.empty()) {
    out += "\n  " + t.Bold("Parameters") +
           t.Dim(" (send every one; null for a nullable one you do not need)") + "\n";
    writeParams(out, t, *schema, "    ", t.Width(), 0);
  }
  out += "\n  " + t.Dim("Full schema: ") + t.Accent("budgora tools " + name + " --json") +
         t.Dim("   Call: ") + t.Accent("budgora call " + name + " '<json>'") + "\n\n";
  return out;
}

Result<Catalogue> loadCatalogue(const Context& ctx, const app& a) {
  Answer answer = TRY(a.send(ctx, "GET", "chat/tools"));
  auto tools = decodeTools(answer.body);
  if (!tools) return fail(Err::wrapf("unreadable tool list", tools.error()));
  // The body is moved out only here, after decodeTools has finished reading it.
  return Catalogue{std::move(*tools), std::move(answer.body)};
}

}  // namespace agents

namespace {

constexpr const char* kToolsLong =
    "These are the Budgora assistant's own tools, each with the JSON schema of its arguments.\n"
    "`budgora call` and `budgora batch` run them directly, without the AI.";

// A raw JSON value re-indented as it stands one level deep in a document.
std::string nested(std::string_view raw) {
  std::string text = jsonx::ReindentGuarded(raw), out;
  for (char ch : text) {
    out += ch;
    // The first line gets no indent because it follows the key on the same line. JSON strings
    // cannot contain a raw line break, so the added spaces fall only between tokens and change no
    // value.
    if (ch == '\n') out += "  ";
  }
  return out;
}

// The record in the order name, description, input_schema, requires,
// available (the one writer sorts keys, so this document is put together by
// hand from its members' JSON).
std::string toolDocument(const agents::Tool& t) {
  std::string out = "{\n  \"name\": ";
  output::appendJSON(out, t.name, 1);
  out += ",\n  \"description\": ";
  output::appendJSON(out, t.description, 1);
  out += ",\n  \"input_schema\": " + nested(t.inputSchema);
  out += ",\n  \"requires\": ";
  output::appendJSON(out, t.requirement, 1);
  out += ",\n  \"available\": ";
  output::appendJSON(out, t.available, 1);
  return out + "\n}\n";
}

// Loads the full catalogue even when one tool is asked for, since the name is looked up locally in
// the decoded list.
Result<> toolsBody(const Context& ctx, app& a, Command& c, const std::vector<std::string>& args) {
  ui::Spinner s = a.spin("Loading tools");
  auto loaded = agents::loadCatalogue(ctx, a);
  s.Stop();
  const agents::Catalogue catalogue = TRY(std::move(loaded));
  const kit::screen screen(a);
  if (args.empty()) return agents::printCatalogue(screen, catalogue, a.json);
  const std::vector<agents::Tool>& tools = catalogue.tools;
  // The match is exact, including case, and the first of two equal names would be taken.
  auto it = std::ranges::find_if(tools, [&](const agents::Tool& t) { return t.name == args[0]; });
  if (it == tools.end())
    return fail(usagef(c, "no tool named {}; run `budgora tools` for the list", quote(args[0])));
  agents::printTool(screen, *it, a.json);
  return {};
}

}  // namespace

namespace agents {

Result<> printCatalogue(const kit::screen& s, const Catalogue& c, bool json) {
  // loadCatalogue has already decoded this body once, so the null fallback does not come into play
  // for a catalogue it returned.
  if (json) return output::JSON(s.stream(), jsonx::DecodeExact(c.body).value_or(nullptr));
  const ui::Term& out = s.out();
  out.Write(out.Color ? toolList(out, c.tools) : plainToolList(c.tools));
  out.Flush();
  return {};
}

void printTool(const kit::screen& s, const Tool& tool, bool json) {
  const ui::Term& out = s.out();
  if (json) {
    out.Write(toolDocument(tool));
  } else if (out.Color) {
    out.Write(toolPage(out, tool));
  } else {
    // Plain output shows the complete schema, re-indented, where the coloured page shows only the
    // digest from writeParams.
    out.Write(fmt::format("{} (available: {})\n\n{}\n\nInput schema:\n{}\n",
                          ui::CleanLine(tool.name), tool.available, ui::Clean(tool.description),
                          ui::Clean(output::Pretty(tool.inputSchema))));
  }
  out.Flush();
}

}  // namespace agents

std::unique_ptr<Command> newToolsCmd() {
  auto c = Command::make("tools [<name>]",
                         "List the assistant's tools, or show one tool's description and input "
                         "schema");
  c->longHelp(kToolsLong);
  // toolsBody treats an empty list as a request for the whole catalogue and otherwise looks only
  // at args[0].
  c->args(atMost(1));
  c->run(run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return toolsBody(ctx, a, cmd, args);
  }));
  return c;
}

}  // namespace budgora::cmd
