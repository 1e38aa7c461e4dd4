// One of the assistant's tools run on the service without the AI: the request
// `call` sends, and the line that reports a tool's refusal. The MCP server
// runs its tool calls through the same two.
#include "app/app.h"
#include "cmd/agents/agents.h"
#include "core/text.h"
#include "output/output.h"

namespace budgora::cmd::agents {

Result<jsonx::Value> callTool(const Context& ctx, const app& a, std::string_view name,
                              jsonx::Object args, std::string_view chat) {
  jsonx::Object body;
  body.set("name", name);
  body.set("args", std::move(args));
  body.set("chat_id", trimASCII(chat).empty() ? jsonx::Value() : jsonx::Value(chat));
  const Answer answer = TRY(a.send(ctx, "POST", "chat/tools/call", jsonx::Value(std::move(body))));
  auto decoded = jsonx::DecodeExact(answer.body);
  if (!decoded) return fail(Err::wrapf("unreadable answer", decoded.error()));
  return std::move(*decoded);
}

std::string failureMessage(const jsonx::Value& answer) {
  std::string why = jsonx::Str(answer, "error", "message");
  if (trimASCII(why).empty()) why = jsonx::Str(answer, "error", "code");
  std::string msg = jsonx::Str(answer, "name") + " failed: " + why;
  if (std::string hint = jsonx::Str(answer, "error", "hint"); !hint.empty())
    msg += " (" + hint + ")";
  return output::OneLine(ui::CleanLine(msg));
}

}  // namespace budgora::cmd::agents
