/*
 * Picks the injected fault a request meets and turns it into an answer. takeFault needs the
 * state's lock held by its caller, since it counts faults down and removes them. A fault with a
 * status replaces the route's answer through faultReply; one without lets the route run, and
 * shapeReply then alters the result.
 */
#include "sandbox/http/faults.h"

#include <algorithm>
#include <cctype>

#include "output/output.h"
#include "sandbox/state.h"

namespace budgora::sandbox {
namespace {

bool pathMatches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*')
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == path;
}

bool isContentType(std::string name) {
  std::ranges::transform(name, name.begin(),
                         [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return name == "content-type";
}

}  // namespace

std::shared_ptr<const Fault> State::takeFault(const std::string& method, const std::string& path) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    const Fault& f = *it->fault;
    if (!f.method.empty() && f.method != method) continue;
    if (!pathMatches(f.path, path)) continue;
    std::shared_ptr<const Fault> out = it->fault;
    // A fault with `left` at 2 meets two requests and is then erased; one that starts at 0 stays.
    // `out` is taken first because erasing drops the list's own reference.
    if (it->left > 0 && --it->left == 0) faults.erase(it);
    return out;
  }
  return nullptr;
}

Reply faultReply(const std::shared_ptr<const Fault>& fault) {
  const Fault& f = *fault;
  TextReply r;
  r.status = f.status;
  std::string contentType = "application/json";
  for (const auto& [k, v] : f.headers) {
    if (isContentType(k))
      contentType = v;
    else
      r.headers.emplace_back(k, v);
  }
  // Without a body nothing is set, so the fault's own headers are all there is.
  if (!f.body.empty()) {
    // Points at the body but shares ownership of the whole fault, so the bytes last until sent
    // even if the fault has been erased.
    r.shared = std::shared_ptr<const std::string>(fault, &f.body);
    r.contentType = contentType;
  }
  return r;
}

bool shapesReply(const Fault& f) { return f.status == 0 && (f.cutAfter >= 0 || f.paceBytes > 0); }

void shapeReply(Reply& r, const Fault& f) {
  if (auto* j = std::get_if<JsonReply>(&r))
    r = TextReply{j->status, output::toJSON(j->body) + "\n", "application/json", j->headers};
  auto* t = std::get_if<TextReply>(&r);
  if (!t) return;  // errors and event streams keep their own shape
  // Zero is a real cut: the length is announced and none of the body follows.
  if (f.cutAfter >= 0) t->cutAfter = static_cast<size_t>(f.cutAfter);
  t->paceBytes = f.paceBytes;
  t->paceDelay = f.paceDelay;
}

}  // namespace budgora::sandbox
