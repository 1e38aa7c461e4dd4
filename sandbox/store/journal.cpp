/*
 * Saves a sandbox's state as a full snapshot plus a log of later changes, and joins the two again
 * on load. A save has two steps: collect compares the state with what the last save recorded and
 * builds the text, then write puts it on disk, as a new snapshot or as one more journal line. Both
 * steps use the same members without a lock of their own, so each Pending has to be written before
 * the next collect. A random generation, kept in the snapshot and in the journal's first line,
 * ties the two files together.
 */
#include "sandbox/store/journal.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "output/output.h"
#include "sandbox/control/control.h"
#include "sandbox/crypto.h"
#include "sandbox/ledger/seed.h"
#include "sandbox/store/persist.h"

namespace budgora::sandbox {
namespace {

constexpr int64_t kJournalVersion = 1;
// Below this a journal is never worth folding into a new snapshot.
constexpr size_t kMinJournal = 1u << 20;

// The writer's document on one line: its only line breaks are the ones it
// puts between members (a break inside a text is written "\n").
std::string oneLine(const jsonx::Value& v) {
  std::string text = output::toJSON(v), out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A break goes together with the spaces after it, which joins indented members into one line.
    // load splits the journal at line breaks, so one left here would cut an entry in two.
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

Result<std::string> readAll(const std::string& path, bool* missing) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A journal that does not exist is an ordinary case and gives empty text. `missing` is never
    // set to false here, so the caller must start it that way.
    if (errno == ENOENT) *missing = true;
    if (errno == ENOENT) return std::string();
    return fail(fmt::format("cannot read the journal {}: {}", path, std::strerror(errno)));
  }
  std::string text;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Deletions come first, then each put expense replaces the one of its id or is added. An id the
// ledger does not hold is skipped: collect lists every touched id it cannot find, even one that no
// save ever wrote.
Result<> applyExpenses(State& st, const jsonx::Value& changes) {
  for (const jsonx::Value& id : jsonx::List(changes, "del")) {
    const std::string* s = id.asString();
    if (!s) return fail("\"del\" must hold ids");
    if (st.ledger.findExpense(*s)) st.ledger.erase(*s);
  }
  const jsonx::Array* put = jsonx::Get(changes, "put").asArray();
  if (!put) return {};
  // The expenses are read against the ledger and main currency as they stand now, so applyEntry
  // has to restore the user and the lists before it gets here.
  auto made = readExpenses(*put, st.ledger, "", mainCurrencyOf(st.user), st.nowMs());
  if (!made) return fail(made.error());
  for (Expense& e : *made) {
    if (st.ledger.findExpense(e.id)) st.ledger.erase(e.id);
    st.ledger.insert(std::move(e));
  }
  return {};
}

// One journal line over the state: each part it names replaces (or, for
// expenses and batches, adds to) what is there.
Result<> applyEntry(State& st, const jsonx::Value& e) {
  if (!e.isObject()) return fail("it is not a JSON object");
  if (const jsonx::Object* user = jsonx::Obj(e, "user")) st.user = *user;
  if (const jsonx::Value& oauth = jsonx::Get(e, "oauth"); !oauth.isNull())
    if (auto r = restoreOAuth(st, oauth); !r) return r;
  if (const jsonx::Object* lists = jsonx::Obj(e, "lists"))
    for (const auto& [name, items] : *lists) {
      const CollectionSpec* spec = findCollection(name);
      if (!spec || !items.asArray()) return fail("unknown list \"" + name + "\"");
      auto read = readItems(*spec, *items.asArray());
      if (!read) return fail(read.error());
      st.ledger.items(name) = std::move(*read);
    }
  if (const jsonx::Value& ex = jsonx::Get(e, "expenses"); !ex.isNull())
    if (auto r = applyExpenses(st, ex); !r) return r;
  if (const jsonx::Array* batches = jsonx::Get(e, "batches").asArray()) {
    auto read = readBatches(*batches);
    if (!read) return fail(read.error());
    // A batch written again (undone since) replaces the one of that id.
    for (Batch& b : *read) {
      auto same = std::ranges::find(st.ledger.batches, b.id, &Batch::id);
      if (same != st.ledger.batches.end())
        *same = std::move(b);
      else
        st.ledger.batches.push_back(std::move(b));
    }
  }
  // An entry without a stamp keeps the ledger's current one.
  auto stamp = intMember(e, "lastStamp", st.ledger.lastStamp());
  if (!stamp) return fail(stamp.error());
  st.ledger.restoreStamp(*stamp);
  return {};
}

}  // namespace

DataFile::DataFile(std::string path) : path_(std::move(path)), journal_(path_ + ".journal") {}

DataFile::~DataFile() { closeJournal(); }

void DataFile::closeJournal() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Leaves needSnapshot_ alone. It is true on a new DataFile, so the first save after a load writes
// a snapshot that takes in the replayed journal.
Result<bool> DataFile::load(State& st) {
  std::string generation;
  auto loaded = loadDataFile(st, path_, &generation);
  if (!loaded || !*loaded) return loaded;
  bool missing = false;
  auto text = readAll(journal_, &missing);
  if (!text) return fail(text.error());
  size_t at = text->find('\n');
  if (missing || at == std::string::npos) return true;
  // A journal of another snapshot was already folded into this one.
  auto head = jsonx::Decode(std::string_view(*text).substr(0, at));
  // An empty generation matches nothing, so a snapshot without one is loaded by itself.
  if (!head || jsonx::Str(*head, "generation") != generation || generation.empty()) return true;
  for (size_t line = 2;; ++line) {
    const size_t start = at + 1;
    at = text->find('\n', start);
    // A last line without its break is a write a crash cut short.
    if (at == std::string::npos) return true;
    auto entry = jsonx::Decode(std::string_view(*text).substr(start, at - start));
    Result<> applied = entry ? applyEntry(st, *entry) : fail(entry.error());
    if (!applied)
      return fail(fmt::format("the journal {} cannot be used: line {}: {}", journal_, line,
                              applied.error().message()));
  }
}

DataFile::Pending DataFile::collect(State& st, bool compact) {
  Pending p;
  const Ledger::Touched touched = st.ledger.takeTouched();
  const std::vector<std::string> undone = st.ledger.takeUndone();
  std::map<std::string, jsonx::Value> parts;
  parts.emplace("user", st.user);
  // Expired tokens are left out of this part, so a token running out is enough to change its text
  // and cause a journal line.
  parts.emplace("oauth", oauthJSON(st));
  for (const auto& spec : collections())
    parts.emplace("lists/" + spec.name, itemsJSON(st.ledger.items(spec.name)));
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : parts) texts[key] = oneLine(value);

  const auto& batches = st.ledger.batches;
  // A journal line can add or replace batches but not remove them, so a shorter list needs a
  // snapshot. As for size, a 200 KiB snapshot lets the journal grow to 1 MiB before it is folded
  // in, a 5 MiB one to 5 MiB.
  if (compact || needSnapshot_ || touched.bulk || batches.size() < batchesWritten_ ||
      journalBytes_ > std::max(kMinJournal, snapshotBytes_)) {
    jsonx::Value doc = dataJSON(st);
    // With a new generation for each snapshot, an older journal still on disk no longer matches in
    // load.
    generation_ = randomToken().substr(0, 16);
    doc.asObject()->append("generation", generation_);
    p.snapshot = true;
    p.text = output::toJSON(doc) + "\n";
  } else {
    jsonx::Object e, lists;
    for (auto& [key, value] : parts) {
      if (written_[key] == texts[key]) continue;
      if (key.starts_with("lists/"))
        lists.append(key.substr(6), std::move(value));
      else
        e.append(key, std::move(value));
    }
    if (!lists.empty()) e.append("lists", std::move(lists));
    jsonx::Array put, del;
    std::set<std::string> seen;
    for (const std::string& id : touched.ids) {
      if (!seen.insert(id).second) continue;
      if (const Expense* ex = st.ledger.findExpense(id))
        put.emplace_back(expenseJSON(*ex));
      else
        del.emplace_back(id);
    }
    if (!put.empty() || !del.empty()) {
      jsonx::Object ex;
      ex.append("put", std::move(put));
      ex.append("del", std::move(del));
      e.append("expenses", std::move(ex));
    }
    jsonx::Array added;
    for (const std::string& id : undone) {
      auto b = std::ranges::find(batches, id, &Batch::id);
      // Only a batch that an earlier save wrote is repeated here; a newer one comes with the loop
      // below. With 3 written and 5 now, undoing those at index 1 and 4 gives 1, 3, 4.
      if (b != batches.end() && size_t(b - batches.begin()) < batchesWritten_)
        added.push_back(batchJSON(*b));
    }
    for (size_t i = batchesWritten_; i < batches.size(); ++i)
      added.push_back(batchJSON(batches[i]));
    if (!added.empty()) e.append("batches", std::move(added));
    // Tested before the stamp is added, so a stamp that moved alone writes nothing.
    if (e.empty()) return p;
    e.append("lastStamp", st.ledger.lastStamp());
    p.text = oneLine(std::move(e)) + "\n";
  }
  // Recorded before anything is on disk. If the write fails, needSnapshot_ makes the next save
  // hold everything, whatever these say.
  written_ = std::move(texts);
  batchesWritten_ = batches.size();
  return p;
}

Result<> DataFile::write(const Pending& p) {
  if (p.text.empty()) return {};
  Result<> r;
  if (p.snapshot) {
    r = writeDataFile(path_, p.text);
    if (r) {
      // The old journal belongs to the old snapshot (its first line says so),
      // so a crash before this unlink leaves nothing to replay twice.
      closeJournal();
      ::unlink(journal_.c_str());
      journalBytes_ = 0;
      snapshotBytes_ = p.text.size();
    }
  } else {
    r = append(p.text);
  }
  needSnapshot_ = !r;
  return r;
}

Result<> DataFile::append(const std::string& line) {
  auto failed = [&](const char* step) {
    // Taken first, because closing the file can change errno.
    std::string why = std::strerror(errno);
    closeJournal();
    return fail(fmt::format("cannot save the data file {}: {}: {}", journal_, step, why));
  };
  // The journal is made at the first change after a snapshot. The rename inside writeDataFile also
  // replaces an older journal still lying there.
  if (fd_ < 0) {
    jsonx::Object head;
    head.append("journal", kJournalVersion);
    head.append("generation", generation_);
    // Made whole under a temporary name, so it never exists without its first line.
    if (auto r = writeDataFile(journal_, oneLine(std::move(head)) + "\n"); !r) return r;
    fd_ = ::open(journal_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return failed("open");
  }
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("write");
    done += static_cast<size_t>(n);
  }
  // The line counts as saved only after this sync. A write that fails part-way leaves a piece
  // without its break, which load ignores.
  if (::fdatasync(fd_) != 0) return failed("fdatasync");
  journalBytes_ += line.size();
  return {};
}

}  // namespace budgora::sandbox
