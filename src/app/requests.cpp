// The request layer: URLs under the API root, bodies, answers read and decoded,
// pages, jobs run side by side, confirmations and the reports of writes.
#include "app/requests.h"

#include <fmt/format.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <istream>
#include <iterator>
#include <map>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "app/app.h"
#include "app/classify.h"
#include "app/pagetext.h"
#include "cli/usage.h"
#include "core/quote.h"
#include "format/format.h"
#include "httpclient/httpclient.h"
#include "jsonx/rekey.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

jsonx::Value okValue() {
  jsonx::Object o;
  o.set("ok", true);
  return o;
}

// An answer's value; an empty answer is {"ok": true}. Decoded where it lies:
// the body only gains the parser's padding.
Result<jsonx::Value> decoded(std::string& body) {
  if (blank(body)) return okValue();
  auto v = jsonx::DecodeBuffer(body);
  if (!v) return fail(Err::wrapf("the server's answer is not JSON", v.error()));
  return std::move(*v);
}

// A page's items (its last "items" when that is a list), and its next cursor.
jsonx::Array* itemsOf(jsonx::Value& page) {
  jsonx::Object* obj = page.asObject();
  jsonx::Value* got = obj ? obj->find("items") : nullptr;
  return got ? got->asArray() : nullptr;
}

std::string cursorOf(const jsonx::Value& page) {
  std::string cursor = jsonx::Str(page, "nextCursor");
  return cursor.empty() ? jsonx::Str(page, "next_cursor") : cursor;
}

// The cores this process may run on (a container or taskset may allow fewer
// than the machine has): more writers than that only slow the fetching down.
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

// A page's items as the listing writes them, each after ",\n    ", from its tree.
std::string itemsText(jsonx::Value& page) {
  std::string text;
  if (jsonx::Array* items = itemsOf(page))
    for (jsonx::Value& it : *items) {
      text += ",\n    ";
      output::appendJSON(text, jsonx::Snake(std::move(it)), 2);
    }
  return text;
}

// A worker's writer: the streaming walk, and the tree for what it does not
// take (which the tree reads exactly, or says why it cannot).
PageText::Writer pageWriter() {
  auto rekey = std::make_shared<jsonx::ListRekeyer>();
  return [rekey](std::string& answer) -> Result<std::string> {
    std::string text;
    text.reserve(answer.size() + answer.size() / 2);
    if (rekey->Append(answer, text, 2, 1)) return text;
    auto page = TRY(decoded(answer));
    return itemsText(page);
  };
}

// Reads one page's answer: its next cursor, "" after the last page (or to stop).
using PageReader = std::function<Result<std::string>(std::string& body)>;

// The cursor walk behind every paged read. A service that hands back a cursor
// it already gave would keep this loop asking for ever.
Result<> walkPages(const app& a, const Context& ctx, std::string_view path, int pageSize,
                   const PageReader& read) {
  const std::string sep = path.find('?') != std::string_view::npos ? "&" : "?";
  const std::string first = std::string(path) + sep + "limit=" + std::to_string(pageSize);
  std::string cursor;
  std::unordered_set<std::string> seen;
  for (;;) {
    std::string p = first;
    if (!cursor.empty()) p += "&cursor=" + httpclient::QueryEscape(cursor);
    auto answer = TRY(a.send(ctx, "GET", p));
    auto next = TRY(read(answer.body));
    cursor = std::move(next);
    if (cursor.empty()) return {};
    if (!seen.insert(cursor).second)
      return fail(output::failure(
          output::Exit::Unavailable,
          "the server sent the page cursor " + quote(cursor) + " a second time; stopped listing",
          std::string(kHintLater)));
  }
}

}  // namespace

bool isTerminalFile(int fd) { return fd >= 0 && isatty(fd) == 1; }

// ---- Free helpers ----

std::string query(std::initializer_list<std::string_view> pairs) {
  std::map<std::string, std::string> q;
  auto it = pairs.begin();
  while (it != pairs.end()) {
    std::string_view key = *it++;
    if (it == pairs.end()) break;  // a last key without a value
    std::string_view value = *it++;
    if (value.empty()) continue;
    q[std::string(key)] = std::string(value);
  }
  if (q.empty()) return {};
  std::string out = "?";
  for (const auto& [k, v] : q) {
    if (out.size() > 1) out += '&';
    out += httpclient::QueryEscape(k) + "=" + httpclient::QueryEscape(v);
  }
  return out;
}

std::string undoHint(const jsonx::Value& v) {
  std::string id = jsonx::Str(v, "batchId");
  return id.empty() ? std::string() : "undo: budgora undo " + id;
}

std::string apiPath(std::string_view apiURL, std::string_view path) {
  if (path.starts_with("/api/")) return std::string(apiURL) + std::string(path);
  if (path.starts_with('/')) path.remove_prefix(1);
  return std::string(apiURL) + "/api/v1/" + std::string(path);
}

std::optional<std::string> Body::bytes() const {
  switch (kind_) {
    case Kind::None:
      return std::nullopt;
    case Kind::Raw:
      return raw_;
    case Kind::Value:
      return output::toJSON(value_);
  }
  return std::nullopt;
}

// ---- Requests ----

namespace {

// A request that went out and got no answer, or a gateway's answer in place
// of the service's (502, 504): whether the service made the change is unknown.
// The routes that run the assistant's tools directly.
bool isToolRoute(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.starts_with("api/v1/")) path.remove_prefix(7);
  return path.starts_with("chat/tools/");
}

bool outcomeUnknown(const Err& e) {
  if (e.is(httpclient::ErrRequestSent)) return true;
  const auth::HTTPError* h = e.as<auth::HTTPError>();
  return h && (h->Status == 502 || h->Status == 504);
}

}  // namespace

bool toolChanged(const jsonx::Object& answer) {
  const jsonx::Value* ok = answer.find("ok");
  const jsonx::Value* result = answer.find("result");
  if (!ok || !ok->asBool() || !*ok->asBool() || !result) return false;
  return !jsonx::Str(*result, "batchId").empty() || !jsonx::Str(*result, "batch_id").empty();
}

void app::noteToolAnswer(const jsonx::Object& answer) const {
  if (toolChanged(answer)) changes->made = true;
}

bool app::changedData() const {
  if (changes->made) return true;
  return !changes->toolCalled && session && session->Changed();
}

Result<Answer> app::send(const Context& ctx, std::string_view method, std::string_view path,
                         const Body& body) const {
  auto a = transfer(ctx, method, path, body);
  if (a && method != "GET") {
    if (isToolRoute(path))
      changes->toolCalled = true;
    else
      changes->made = true;
  }
  if (!a && method != "GET" && outcomeUnknown(a.error()))
    return fail(Err::mark(ErrMaybeSaved, a.error()));
  return a;
}

Result<Answer> app::transfer(const Context& ctx, std::string_view method, std::string_view path,
                             const Body& body) const {
  const std::optional<std::string> bytes = body.bytes();
  const std::string url = apiPath(apiURL, path);
  if (transport) return transport(ctx, call{std::string(method), url, bytes});
  const std::string m(method);
  // Reading stops at kMaxAnswer (after decompression): past it the transfer
  // ends and the request fails.
  std::string got;
  bool capped = false;
  auto factory = [&]() -> Result<httpclient::Request> {
    httpclient::Request req(m, url);
    req.setHeader("Accept", "application/json");
    if (bytes) {
      req.setHeader("Content-Type", "application/json");
      req.body = *bytes;
    }
    // Room for the whole announced answer, and the decoder's padding, at once:
    // a large answer grown a piece at a time would be copied, and held twice,
    // on the way.
    req.onLength = [&got](uint64_t n) {
      if (n > kMaxAnswer) return;
      try {
        got.reserve(size_t(n) + jsonx::BufferPadding);
      } catch (const std::bad_alloc&) {
        // Only the room made ahead is lost: the answer still grows as it comes.
      }
    };
    return req;
  };
  auto sink = [&](std::string_view chunk) {
    if (chunk.size() > kMaxAnswer - got.size()) {
      capped = true;
      return false;
    }
    got.append(chunk);
    return true;
  };
  auto resp = session->Do(ctx, factory, sink);
  if (!resp) {
    if (capped && resp.error().is(httpclient::ErrSinkStopped))
      return fail(output::failure(
          output::Exit::Unavailable,
          fmt::format("the server's answer was larger than {} MiB; stopped reading it",
                      kMaxAnswer >> 20),
          "ask for less at a time"));
    return fail(resp.error());
  }
  Answer a;
  a.body = resp->body.empty() ? std::move(got) : std::move(resp->body);
  a.headers = std::move(resp->headers);
  a.status = resp->status;
  return a;
}

Result<jsonx::Value> app::fetch(const Context& ctx, std::string_view method, std::string_view path,
                                const Body& body) const {
  auto a = TRY(send(ctx, method, path, body));
  return decoded(a.body);
}

Result<jsonx::Value> app::load(const Context& ctx, std::string_view label, std::string_view method,
                               std::string_view path, const Body& body) const {
  ui::Spinner s = spin(label);
  auto v = fetch(ctx, method, path, body);
  s.Stop();
  return v;
}

Result<> app::eachPage(const Context& ctx, std::string_view path, int pageSize,
                       const std::function<bool(jsonx::Array&)>& take) const {
  return walkPages(*this, ctx, path, pageSize, [&](std::string& body) -> Result<std::string> {
    auto page = TRY(decoded(body));
    jsonx::Array none;
    jsonx::Array* items = itemsOf(page);
    if (!take(items ? *items : none)) return std::string();
    return cursorOf(page);
  });
}

Result<jsonx::Array> app::pageAll(const Context& ctx, std::string_view path, int pageSize,
                                  int most) const {
  jsonx::Array all;
  auto r = eachPage(ctx, path, pageSize, [&](jsonx::Array& items) {
    // Moved, not copied: with --all the pages add up to the whole ledger.
    all.insert(all.end(), std::make_move_iterator(items.begin()),
               std::make_move_iterator(items.end()));
    if (most > 0 && all.size() >= size_t(most)) {
      all.resize(size_t(most));
      return false;
    }
    return true;
  });
  if (!r) return fail(r.error());
  return all;
}

// Each page's cursor is read first, with its items passed over, so that the
// next page is asked for while workers write this one's items; a page whose
// cursor cannot be read so is read as a tree here, which also says what is
// wrong with it. Nothing is printed until every page has been written.
Result<jsonText> app::allPagesJSON(const Context& ctx, std::string_view path, int pageSize) const {
  PageText pages(std::clamp(usableCores() - 1, 1, 3), [] { return pageWriter(); });
  jsonx::ListRekeyer cursors;
  auto r = walkPages(*this, ctx, path, pageSize, [&](std::string& body) -> Result<std::string> {
    if (blank(body)) return std::string();
    if (auto got = cursors.Cursors(body)) {
      pages.add(std::move(body));
      return got->nextCursor.empty() ? std::move(got->next_cursor) : std::move(got->nextCursor);
    }
    auto page = TRY(decoded(body));
    pages.addWritten(itemsText(page));
    return cursorOf(page);
  });
  auto doc = pages.join();
  // A page that failed came before the failure that ended the walk.
  if (!doc) return doc;
  if (!r) return fail(r.error());
  return doc;
}

Result<jsonx::Value> app::page(const Context& ctx, std::string_view path, int pageSize, bool all,
                               std::string_view cursor, int allPageSize) const {
  if (all) {
    auto items = TRY(pageAll(ctx, path, allPageSize, 0));
    jsonx::Object o;
    o.set("items", std::move(items));
    o.set("nextCursor", nullptr);
    return jsonx::Value(std::move(o));
  }
  const std::string sep = path.find('?') != std::string_view::npos ? "&" : "?";
  std::string p = std::string(path) + sep + "limit=" + std::to_string(pageSize);
  // The person's --cursor is one query value: "&owner=other" in it is text,
  // not another filter.
  if (!cursor.empty()) p += "&cursor=" + httpclient::QueryEscape(cursor);
  return fetch(ctx, "GET", p);
}

Result<jsonx::Value> app::paged(const Context& ctx, std::string_view label, std::string_view path,
                                int pageSize, bool all, std::string_view cursor) const {
  ui::Spinner s = spin(label);
  auto r = page(ctx, path, pageSize, all, cursor);
  s.Stop();
  return r;
}

Result<> app::confirm(const Command& c, bool yes, std::string_view question) const {
  if (yes) return {};
  if (!isTerminalFile(inFd) || !errs.IsTerminal())
    return fail(usagef(c, "{} (pass --yes to confirm)", question));
  if (errs.Color)
    errs.Write(errs.Yellow("?") + " " + std::string(question) + errs.Dim(" [y/N] "));
  else
    errs.Write(std::string(question) + " [y/N] ");
  errs.Flush();
  std::string line;
  if (in) std::getline(*in, line);
  // An answer ended by Enter left the terminal on a fresh line; one ended by
  // the end of input did not, and what follows must not join the prompt.
  if (!in || in->eof()) {
    errs.Write("\n");
    errs.Flush();
  }
  // The first word of the line: "yes please" is a yes.
  size_t b = line.find_first_not_of(" \t\r\v\f");
  std::string word;
  if (b != std::string::npos) {
    size_t e = line.find_first_of(" \t\r\v\f", b);
    word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  }
  for (char& ch : word)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  if (word == "y" || word == "yes") return {};
  output::Error r;
  r.Code = 1;
  r.Msg = "cancelled; nothing was changed";
  r.Hint = "pass --yes to confirm";
  return fail(output::asErr(std::move(r)));
}

// A thread per job cost more than most jobs here: each start maps a stack and
// a malloc arena, and with dozens starting at once the process spends its time
// in the kernel's address-space lock rather than on the network. `width`
// workers that each take the next index keep the same bound with no start-up
// after the first, and the calling thread is one of them.
void app::bounded(int count, int width, const std::function<void(int)>& job) {
  if (count <= 0) return;
  width = std::min(std::clamp(width, 1, kMaxInFlight), count);
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::jthread> workers;
  workers.reserve(size_t(width - 1));
  try {
    for (int w = 1; w < width; ++w) workers.emplace_back(worker);
  } catch (const std::system_error&) {
    // No thread to spare: fewer workers, the same jobs.
  }
  worker();
}

std::vector<outcome> app::parallel(const Context& ctx, std::string_view label, int count,
                                   const Job& job) const {
  std::vector<outcome> outs(size_t(std::max(count, 0)));
  if (count <= 0) return outs;
  ui::Spinner s = spin(std::string(label) + " (" + std::to_string(count) + ")");
  bounded(count, kParallelJobs, [&](int i) {
    outcome& o = outs[size_t(i)];
    try {
      auto r = job(ctx, i);
      if (r)
        o.v = std::move(*r);
      else
        o.err = r.error();
    } catch (const std::exception& e) {
      o.err = Err(e.what());
    } catch (...) {
      o.err = Err("unexpected failure");
    }
  });
  s.Stop();
  return outs;
}

void app::together(const std::vector<std::function<void()>>& work) {
  bounded(int(work.size()), int(work.size()), [&](int i) { work[size_t(i)](); });
}

Result<> app::reportMany(const std::vector<std::string>& ids, const std::vector<outcome>& outcomes,
                         std::string_view key, const LineFn& line) const {
  jsonx::Array succeeded, failed;
  std::vector<std::pair<std::string, output::Error>> failures;
  std::vector<std::pair<std::string, const jsonx::Value*>> successes;
  const jsonx::Value none;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const std::string id = i < ids.size() ? ids[i] : std::to_string(i + 1);
    const outcome& o = outcomes[i];
    if (o.err) {
      output::Error rec = classify(*o.err);
      jsonx::Object entry;
      entry.set("id", id);
      entry.set("error", jsonx::Get(rec.Doc(), "error"));
      failed.push_back(std::move(entry));
      failures.emplace_back(id, std::move(rec));
      continue;
    }
    const jsonx::Value& v = o.v ? *o.v : none;
    jsonx::Object entry;
    entry.set("id", id);
    if (const jsonx::Object* obj = v.asObject())
      for (const auto& [k, val] : *obj) entry.set(k, val);
    succeeded.push_back(std::move(entry));
    successes.emplace_back(id, &v);
  }

  if (json) {
    jsonx::Object doc;
    doc.set("ok", failures.empty());
    doc.set(std::string(key), std::move(succeeded));
    doc.set("failed", std::move(failed));
    TRY(emit(doc));
  } else {
    for (const auto& [id, v] : successes) done(line ? line(id, *v) : id);
    for (const auto& [id, rec] : failures) {
      std::string text = output::OneLine(ui::CleanLine(id + ": " + rec.Msg));
      errs.Println(errs.Color ? errs.Fail(text) : "budgora: " + text);
    }
    errs.Flush();
  }

  if (failures.empty()) return {};
  output::Error r;
  r.Silent = true;
  // When nothing succeeded and every failure has one cause (not logged in,
  // rate limited), the run ends with that cause's code; mixed results are 1.
  r.Code = failures[0].second.Code;
  for (const auto& f : failures)
    if (!successes.empty() || f.second.Code != r.Code) r.Code = 1;
  r.Msg = failures[0].second.Msg;
  return fail(output::asErr(std::move(r)));
}

// ---- Output ----

void app::done(std::string_view text, std::string_view more) const {
  const std::string line = ui::CleanLine(text), detail = ui::CleanLine(more);
  if (out.Color) {
    out.Println(out.Success(line));
    if (!detail.empty()) out.Println("  " + out.Dim(detail));
  } else {
    out.Println(line);
    if (!detail.empty()) out.Println(detail);
  }
  out.Flush();
}

Result<> app::emit(const jsonx::Value& v) const { return output::JSON(*stdOut, jsonx::Snake(v)); }

Result<> app::emitText(const jsonText& doc) const {
  for (const std::string& piece : doc) stdOut->write(piece.data(), std::streamsize(piece.size()));
  stdOut->flush();
  if (!*stdOut) return fail("writing output: write failed");
  return {};
}

Result<> app::show(const jsonx::Value& v, const std::function<void()>& printer) const {
  if (json) return emit(v);
  if (printer) printer();
  return {};
}

}  // namespace budgora::cmd
