// The two eras of the protocol on one stdio: the stateless revision, where
// every request names its version and the client's capabilities in _meta,
// and the earlier revisions with their initialize handshake.
#include "cmd/mcp/mcp.h"

namespace budgora::cmd::mcp {

namespace {

constexpr std::string_view kInstructions =
    "Budgora budget tracker: the assistant's own tools, run directly on the user's data. Every "
    "write is one change batch (actor \"ai\") whose batchId is in the tool's result; the undo "
    "tool reverses a batch and the history tool lists them.";

jsonx::Value capabilities() {
  jsonx::Object tools;
  tools.set("listChanged", false);
  jsonx::Object caps;
  caps.set("tools", std::move(tools));
  return caps;
}

jsonx::Value implementation(const ServerInfo& info) {
  jsonx::Object o;
  o.set("name", info.name);
  o.set("version", info.version);
  return o;
}

}  // namespace

const std::vector<std::string>& handshakeVersions() {
  static const std::vector<std::string> v{"2025-11-25", "2025-06-18"};
  return v;
}

std::string negotiate(std::string_view requested) {
  for (const std::string& v : handshakeVersions())
    if (v == requested) return v;
  // Anything else (older, newer, the stateless revision itself) gets the
  // newest handshake revision; the client decides whether it can speak it.
  return handshakeVersions().front();
}

bool isStateless(const Message& m) {
  if (m.method == "server/discover") return true;
  // The handshake belongs to the earlier revisions whatever its _meta says.
  if (m.method == "initialize") return false;
  const jsonx::Object* meta = jsonx::Obj(m.params, "_meta");
  return meta && meta->contains(kMetaVersion);
}

std::optional<RPCError> checkEnvelope(const jsonx::Value& params) {
  const jsonx::Object* meta = jsonx::Obj(params, "_meta");
  const jsonx::Value* version = meta ? meta->find(kMetaVersion) : nullptr;
  const jsonx::Value* caps = meta ? meta->find(kMetaCapabilities) : nullptr;
  if (!version || !version->isString() || !caps || !caps->isObject())
    return RPCError{kInvalidParams,
                    "the request needs the _meta envelope of protocol revision 2026-07-28 (" +
                        std::string(kMetaVersion) + " and " + std::string(kMetaCapabilities) + ")",
                    {}};
  const std::string& requested = *version->asString();
  if (requested == kStateless) return std::nullopt;
  jsonx::Array supported;
  supported.push_back(kStateless);
  jsonx::Object data;
  data.set("supported", std::move(supported));
  data.set("requested", requested);
  return RPCError{kUnsupportedVersion, "Unsupported protocol version: " + requested,
                  std::move(data)};
}

jsonx::Value initializeResult(const ServerInfo& info, std::string_view version) {
  jsonx::Object r;
  r.set("protocolVersion", version);
  r.set("capabilities", capabilities());
  r.set("serverInfo", implementation(info));
  r.set("instructions", kInstructions);
  return r;
}

jsonx::Value discoverResult(const ServerInfo& info) {
  jsonx::Array versions;
  versions.push_back(kStateless);
  for (const std::string& v : handshakeVersions()) versions.push_back(v);
  jsonx::Object meta;
  meta.set(std::string(kMetaServerInfo), implementation(info));
  jsonx::Object r;
  r.set("supportedVersions", std::move(versions));
  r.set("capabilities", capabilities());
  r.set("instructions", kInstructions);
  r.set("_meta", std::move(meta));
  return stateless(std::move(r));
}

jsonx::Value stateless(jsonx::Value result) {
  if (jsonx::Object* o = result.asObject()) o->set("resultType", "complete");
  return result;
}

}  // namespace budgora::cmd::mcp
