// Running a batch: tool operations go to the service fifty to a request, API
// operations one request each, never more than --concurrency in flight. Each
// job writes its records' text into its own operations' slots, so that the
// writing is shared out as the requests are, rather than left to one thread
// at the end; --jsonl lines go out under one lock, a tool group's lines
// together and in input order.
#include <fmt/format.h>

#include <mutex>

#include "app/classify.h"
#include "cmd/agents/batch_run.h"
#include "cmd/kit/kit.h"
#include "core/text.h"
#include "output/output.h"

namespace budgora::cmd::agents {

namespace {

// Records stand in the document's "results" list, two levels down.
constexpr int kRecordDepth = 2;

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
      : ctx_(ctx), a_(a), ops_(ops), plan_(plan), texts_(ops.size()), reports_(ops.size()) {}

  Outcome run() {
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
    Outcome out;
    for (const Report& r : reports_) out.report.add(r);
    if (!plan_.jsonl) out.records = std::move(texts_);
    return out;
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
    // Each result is moved into its record, as a copy of a large answer costs
    // more than reading it: operation ids are unique, so none is taken twice.
    std::map<std::string, jsonx::Object*> byId;
    jsonx::Array none;
    jsonx::Object* doc = answer->asObject();
    jsonx::Value* list = doc ? doc->find("results") : nullptr;
    for (jsonx::Value& r : list && list->isArray() ? *list->asArray() : none)
      if (jsonx::Object* o = r.asObject(); o && o->contains("id"))
        byId.emplace(jsonx::Str(r, "id"), o);
    for (size_t i : idx) {
      auto it = byId.find(ops_[i].id);
      if (it == byId.end()) {
        done.emplace_back(
            i, failedRecord(ops_[i], Err("the server returned no result for this call")));
        continue;
      }
      jsonx::Object r = std::move(*it->second);
      a_.noteToolAnswer(r);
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

  // Each slot is this job's alone; only the --jsonl lines need the lock.
  void finish(std::vector<std::pair<size_t, jsonx::Value>> done) {
    std::string lines;
    for (auto& [i, r] : done) {
      reports_[i].add(r);
      if (plan_.jsonl)
        lines += output::toCompactJSON(r) + "\n";
      else
        output::appendJSON(texts_[i], r, kRecordDepth);
    }
    done.clear();
    if (!plan_.jsonl) return;
    std::lock_guard lock(mu_);
    a_.stdOut->write(lines.data(), std::streamsize(lines.size()));
    a_.stdOut->flush();
  }

  const Context& ctx_;
  const app& a_;
  const std::vector<Op>& ops_;
  const Plan& plan_;
  std::vector<std::string> texts_;
  std::vector<Report> reports_;  // one record's each
  std::mutex mu_;
};

}  // namespace

Outcome runBatch(const Context& ctx, const app& a, const std::vector<Op>& ops, const Plan& plan) {
  ui::Spinner s = a.spin(fmt::format("Running {} operations", ops.size()));
  Outcome out = Runner(ctx, a, ops, plan).run();
  s.Stop();
  return out;
}

jsonText document(Outcome& run) {
  // The head and tail come from the writer with the results left empty
  // ("results" sorts last, so its "[]" is the last in the text); the records
  // go between them as the writer would have put them.
  jsonx::Object doc;
  doc.set("ok", run.report.failed == 0);
  doc.set("count", int64_t(run.records.size()));
  doc.set("failed", run.report.failed);
  doc.set("results", jsonx::Array());
  std::string frame = output::toJSON(doc);
  const size_t empty = frame.rfind("[]");
  jsonText out;
  if (run.records.empty()) {
    out.push_back(std::move(frame) + "\n");
    return out;
  }
  out.reserve(2 * run.records.size() + 2);
  out.push_back(frame.substr(0, empty) + "[");
  const std::string between = "\n" + std::string(2 * kRecordDepth, ' ');
  for (size_t i = 0; i < run.records.size(); ++i) {
    out.push_back(i == 0 ? between : "," + between);
    out.push_back(std::move(run.records[i]));
  }
  out.push_back("\n" + std::string(2 * (kRecordDepth - 1), ' ') + "]" + frame.substr(empty + 2) +
                "\n");
  return out;
}

int exitCodeOf(const jsonx::Value& record) {
  const jsonx::Value& code = jsonx::Get(record, "error", "exit_code");
  double n = code.isNull() || code.isBool() || code.isString() ? 0 : jsonx::Num(code);
  return n != 0 ? int(n) : 1;
}

void Report::add(const jsonx::Value& record) {
  if (jsonx::Bool(record, "ok")) return;
  Report one;
  one.failed = 1;
  one.code = exitCodeOf(record);
  add(one);
}

void Report::add(const Report& other) {
  if (other.failed == 0) return;
  code = failed == 0 ? other.code : (code == other.code ? code : 1);
  failed += other.failed;
}

Report report(const std::vector<jsonx::Value>& results) {
  Report r;
  for (const jsonx::Value& rec : results) r.add(rec);
  return r;
}

}  // namespace budgora::cmd::agents
