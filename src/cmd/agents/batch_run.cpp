// Running a batch: tool operations go to the service fifty to a request, API
// operations one request each, never more than --concurrency in flight. Each
// job writes only its own operations' slots; --jsonl lines go out under one
// lock, a tool group's lines together and in input order.
#include <fmt/format.h>

#include <mutex>

#include "app/classify.h"
#include "cmd/agents/batch_run.h"
#include "cmd/kit/kit.h"
#include "core/text.h"
#include "output/output.h"

namespace budgora::cmd::agents {

namespace {

jsonx::Value failedRecord(const Op& op, const Err& e) {
  jsonx::Object r;
  r.set("id", op.id);
  r.set("kind", op.isTool() ? "tool" : "api");
  r.set("ok", false);
  r.set("result", nullptr);
  r.set("error", jsonx::Get(classify(e).Doc(), "error"));
  return r;
}

jsonx::Value apiRecord(const Op& op, const Answer& answer) {
  jsonx::Value result;
  if (trimASCII(answer.body).empty()) {
    jsonx::Object ok;
    ok.set("ok", true);
    result = std::move(ok);
  } else if (auto v = jsonx::DecodeExact(answer.body)) {
    result = std::move(*v);
  } else {
    result = answer.body;
  }
  jsonx::Object r;
  r.set("id", op.id);
  r.set("kind", "api");
  r.set("api", op.method + " " + op.path);
  r.set("ok", true);
  r.set("status", answer.status);
  r.set("result", std::move(result));
  r.set("error", nullptr);
  return r;
}

jsonx::Value groupBody(const std::vector<const Op*>& group, const std::string& chat) {
  jsonx::Array calls;
  for (const Op* op : group) {
    jsonx::Object c;
    c.set("id", op->id);
    c.set("name", op->tool);
    c.set("args", op->args);
    calls.push_back(std::move(c));
  }
  jsonx::Object body;
  body.set("calls", std::move(calls));
  body.set("chat_id", trimASCII(chat).empty() ? jsonx::Value() : jsonx::Value(chat));
  return body;
}

class Runner {
 public:
  Runner(const Context& ctx, const app& a, const std::vector<Op>& ops, const Plan& plan)
      : ctx_(ctx), a_(a), ops_(ops), plan_(plan), results_(ops.size()) {}

  std::vector<jsonx::Value> run() {
    std::vector<std::vector<size_t>> jobs;
    std::vector<size_t> tools, apis;
    for (size_t i = 0; i < ops_.size(); ++i) (ops_[i].isTool() ? tools : apis).push_back(i);
    for (size_t start = 0; start < tools.size(); start += kGroupSize)
      jobs.emplace_back(tools.begin() + long(start),
                        tools.begin() + long(std::min(start + kGroupSize, tools.size())));
    for (size_t i : apis) jobs.push_back({i});
    kit::bounded(int(jobs.size()), plan_.concurrency, [&](int j) {
      const std::vector<size_t>& job = jobs[size_t(j)];
      if (ops_[job[0]].isTool())
        runGroup(job);
      else
        runAPI(job[0]);
    });
    return std::move(results_);
  }

 private:
  void runGroup(const std::vector<size_t>& idx) {
    std::vector<const Op*> group;
    for (size_t i : idx) group.push_back(&ops_[i]);
    auto answer = a_.fetch(ctx_, "POST", "chat/tools/batch", groupBody(group, plan_.chat));
    std::vector<std::pair<size_t, jsonx::Value>> done;
    if (!answer) {
      for (size_t i : idx) done.emplace_back(i, failedRecord(ops_[i], answer.error()));
      return finish(std::move(done));
    }
    std::map<std::string, const jsonx::Object*> byId;
    for (const jsonx::Value& r : jsonx::List(*answer, "results"))
      if (const jsonx::Object* o = r.asObject(); o && o->contains("id"))
        byId.emplace(jsonx::Str(r, "id"), o);
    for (size_t i : idx) {
      auto it = byId.find(ops_[i].id);
      if (it == byId.end()) {
        done.emplace_back(
            i, failedRecord(ops_[i], Err("the server returned no result for this call")));
        continue;
      }
      jsonx::Object r = *it->second;
      r.set("kind", "tool");
      r.set("tool", ops_[i].tool);
      done.emplace_back(i, std::move(r));
    }
    finish(std::move(done));
  }

  void runAPI(size_t i) {
    const Op& op = ops_[i];
    Body body;
    if (op.body) body = Raw{*op.body};
    auto answer = a_.send(ctx_, op.method, op.path, body);
    std::vector<std::pair<size_t, jsonx::Value>> done;
    done.emplace_back(i, answer ? apiRecord(op, *answer) : failedRecord(op, answer.error()));
    finish(std::move(done));
  }

  void finish(std::vector<std::pair<size_t, jsonx::Value>> done) {
    std::string lines;
    if (plan_.jsonl)
      for (const auto& [i, r] : done) lines += output::toCompactJSON(r) + "\n";
    std::lock_guard lock(mu_);
    for (auto& [i, r] : done) results_[i] = std::move(r);
    if (plan_.jsonl) {
      a_.stdOut->write(lines.data(), std::streamsize(lines.size()));
      a_.stdOut->flush();
    }
  }

  const Context& ctx_;
  const app& a_;
  const std::vector<Op>& ops_;
  const Plan& plan_;
  std::vector<jsonx::Value> results_;
  std::mutex mu_;
};

}  // namespace

std::vector<jsonx::Value> runBatch(const Context& ctx, const app& a, const std::vector<Op>& ops,
                                   const Plan& plan) {
  ui::Spinner s = a.spin(fmt::format("Running {} operations", ops.size()));
  auto results = Runner(ctx, a, ops, plan).run();
  s.Stop();
  return results;
}

int exitCodeOf(const jsonx::Value& record) {
  const jsonx::Value& code = jsonx::Get(record, "error", "exit_code");
  double n = code.isNull() || code.isBool() || code.isString() ? 0 : jsonx::Num(code);
  return n != 0 ? int(n) : 1;
}

Report report(const std::vector<jsonx::Value>& results) {
  Report r;
  for (const jsonx::Value& rec : results) {
    if (jsonx::Bool(rec, "ok")) continue;
    int code = exitCodeOf(rec);
    r.code = r.failed == 0 ? code : (r.code == code ? code : 1);
    ++r.failed;
  }
  return r;
}

}  // namespace budgora::cmd::agents
