/*
 * Turns the kept part of the state into one JSON document and back, and moves that document to and
 * from disk. On the way out dataJSON joins the account, the sign-in part from oauthJSON and the
 * ledger. On the way in loadDataFile reads and decodes the file, and restoreData checks every part
 * on local copies before it moves them into the state. The sign-in and batch readers also serve
 * the journal, whose lines carry the same shapes. writeDataFile knows nothing of the content and
 * writes both the snapshot and the journal's first line.
 */
#include "sandbox/store/persist.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sandbox/control/control.h"
#include "sandbox/crypto.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/seed.h"

namespace budgora::sandbox {
namespace {

// Stored times have millisecond precision; a finer part is cut off, so a time read back can be
// slightly earlier than the one saved.
int64_t msOf(Time t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
Time timeOf(int64_t ms) { return Time(std::chrono::milliseconds(ms)); }
std::string instantOf(Time t) { return calendar::formatInstant(msOf(t)); }

jsonx::Array textList(const std::vector<std::string>& items) {
  jsonx::Array a;
  for (const auto& s : items) a.emplace_back(s);
  return a;
}

// Reads the members of one stored item, naming it in every error.
class Item {
 public:
  // Keeps a reference to the value, not a copy, so the value must outlive the Item.
  Item(const jsonx::Value& v, std::string where) : v_(v), where_(std::move(where)) {}

  Result<> object() const {
    if (!v_.isObject()) return fail(where_ + " must be an object");
    return {};
  }
  // With `required` false an empty text is accepted, but the member must still be there and be a
  // text.
  Result<std::string> text(const char* key, bool required = true) const {
    const jsonx::Value& m = jsonx::Get(v_, key);
    const std::string* s = m.asString();
    if (!s || (required && s->empty())) return fail(bad(key, "a non-empty text"));
    return *s;
  }
  Result<Time> time(const char* key) const {
    auto ms = instant(key);
    if (!ms) return fail(ms.error());
    return timeOf(*ms);
  }
  Result<int64_t> instant(const char* key) const {
    const std::string* s = jsonx::Get(v_, key).asString();
    // An absent member, one that is not a text and a text that does not parse all end in the same
    // error.
    auto ms = s ? calendar::parseInstant(*s) : std::nullopt;
    if (!ms) return fail(bad(key, "an RFC 3339 time"));
    return *ms;
  }
  Result<bool> flag(const char* key) const {
    const bool* b = jsonx::Get(v_, key).asBool();
    if (!b) return fail(bad(key, "true or false"));
    return *b;
  }
  Result<std::vector<std::string>> texts(const char* key) const {
    const jsonx::Array* a = jsonx::Get(v_, key).asArray();
    if (!a) return fail(bad(key, "an array of texts"));
    std::vector<std::string> out;
    for (const auto& m : *a) {
      const std::string* s = m.asString();
      if (!s) return fail(bad(key, "an array of texts"));
      out.push_back(*s);
    }
    return out;
  }
  // Null when the member is absent or not an array; the caller words the error.
  const jsonx::Array* list(const char* key) const { return jsonx::Get(v_, key).asArray(); }

 private:
  // For the third client with an empty id this gives: clients[2]: "id" must be a non-empty text.
  std::string bad(const char* key, const char* what) const {
    return fmt::format("{}: \"{}\" must be {}", where_, key, what);
  }
  const jsonx::Value& v_;
  std::string where_;
};

// Unwraps a Result into `out`, or returns its error from the enclosing function.
#define TAKE(out, expr)                       \
  do {                                        \
    auto taken_ = (expr);                     \
    if (!taken_) return fail(taken_.error()); \
    out = std::move(*taken_);                 \
  } while (0)

// One bad item rejects the whole list, and the error carries its index, counted from 0. The result
// is keyed by id, as State keeps it.
Result<std::map<std::string, Client>> readClients(const jsonx::Array& in) {
  std::map<std::string, Client> out;
  for (size_t i = 0; i < in.size(); ++i) {
    Item it(in[i], fmt::format("clients[{}]", i));
    if (auto r = it.object(); !r) return fail(r.error());
    Client c;
    TAKE(c.id, it.text("id"));
    TAKE(c.name, it.text("name", false));
    TAKE(c.redirectURIs, it.texts("redirectURIs"));
    TAKE(c.grantTypes, it.texts("grantTypes"));
    TAKE(c.responseTypes, it.texts("responseTypes"));
    TAKE(c.createdAt, it.time("createdAt"));
    // The key is copied out first, because the same call moves the client that holds it.
    std::string id = c.id;
    if (!out.emplace(std::move(id), std::move(c)).second)
      return fail(fmt::format("clients[{}]: the id is repeated", i));
  }
  return out;
}

Result<std::map<std::string, Grant>> readGrants(const jsonx::Array& in) {
  std::map<std::string, Grant> out;
  for (size_t i = 0; i < in.size(); ++i) {
    Item it(in[i], fmt::format("grants[{}]", i));
    if (auto r = it.object(); !r) return fail(r.error());
    Grant g;
    TAKE(g.id, it.text("id"));
    TAKE(g.clientId, it.text("clientId"));
    TAKE(g.createdAt, it.time("createdAt"));
    TAKE(g.lastUsedAt, it.time("lastUsedAt"));
    // May be empty; restoreOAuth then makes no refresh index entry for the grant.
    TAKE(g.refreshDigest, it.text("refreshDigest", false));
    TAKE(g.revoked, it.flag("revoked"));
    std::string id = g.id;
    if (!out.emplace(std::move(id), std::move(g)).second)
      return fail(fmt::format("grants[{}]: the id is repeated", i));
  }
  return out;
}

Result<std::map<std::string, AccessToken>> readTokens(const jsonx::Array& in) {
  std::map<std::string, AccessToken> out;
  for (size_t i = 0; i < in.size(); ++i) {
    Item it(in[i], fmt::format("accessTokens[{}]", i));
    if (auto r = it.object(); !r) return fail(r.error());
    std::string digest;
    AccessToken t;
    TAKE(digest, it.text("digest"));
    TAKE(t.grantId, it.text("grantId"));
    TAKE(t.expiresAt, it.time("expiresAt"));
    // A repeated digest is not an error, unlike a repeated client or grant id: the last one wins.
    out.insert_or_assign(std::move(digest), std::move(t));
  }
  return out;
}

}  // namespace

// Shared by the snapshot, where the result becomes the whole list, and by journal lines, where
// applyEntry merges it by id. Repeated ids are not checked here.
Result<std::vector<Batch>> readBatches(const jsonx::Array& in) {
  std::vector<Batch> out;
  for (size_t i = 0; i < in.size(); ++i) {
    Item it(in[i], fmt::format("batches[{}]", i));
    if (auto r = it.object(); !r) return fail(r.error());
    Batch b;
    TAKE(b.id, it.text("id"));
    TAKE(b.createdAt, it.instant("createdAt"));
    TAKE(b.actor, it.text("actor"));
    TAKE(b.summary, it.text("summary", false));
    // An absent or null "undoneAt" leaves the field at its default, so only a batch that was
    // undone needs the member.
    if (!jsonx::Get(in[i], "undoneAt").isNull()) TAKE(b.undoneAt, it.instant("undoneAt"));
    const jsonx::Array* changes = it.list("changes");
    if (!changes) return fail(fmt::format("batches[{}]: \"changes\" must be an array", i));
    for (size_t k = 0; k < changes->size(); ++k) {
      Item ch((*changes)[k], fmt::format("batches[{}].changes[{}]", i, k));
      if (auto r = ch.object(); !r) return fail(r.error());
      Change c;
      TAKE(c.entity, ch.text("entity"));
      TAKE(c.id, ch.text("id"));
      // Both sides of a change are taken as they stand, with no check of their shape.
      c.before = jsonx::Get((*changes)[k], "before");
      c.after = jsonx::Get((*changes)[k], "after");
      b.changes.push_back(std::move(c));
    }
    out.push_back(std::move(b));
  }
  return out;
}

namespace {

// The array member `key` (an absent one is empty); sets `status` when it is something else.
const jsonx::Array& arrayOr(const jsonx::Value& doc, const char* key, Result<>& status) {
  // Static, so that the reference returned for an absent member stays valid after the call.
  static const jsonx::Array kNone;
  const jsonx::Value& v = jsonx::Get(doc, key);
  if (const jsonx::Array* a = v.asArray()) return *a;
  // An error is set but never cleared, so several calls can share one `status` that is tested once
  // after the last of them. If more than one fails, the last error is kept.
  if (!v.isNull()) status = fail(fmt::format("\"{}\" must be an array", key));
  return kNone;
}

// Closes the descriptor it holds.
struct Fd {
  // A negative value means there is nothing to close, which covers both a failed open and a
  // descriptor given up on purpose.
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::string sysErr() { return std::strerror(errno); }

}  // namespace

// The maps are walked in key order, so an unchanged state gives the same text each time;
// DataFile::collect relies on that to tell whether this part changed. Revoked grants are written
// too, with their flag.
jsonx::Object oauthJSON(const State& st) {
  // The token clock, moved by the clock offset, and not plain wall time.
  const Time now = st.now();
  jsonx::Array clients, grants, tokens;
  for (const auto& [id, c] : st.clients) {
    jsonx::Object o;
    o.append("id", c.id);
    o.append("name", c.name);
    o.append("redirectURIs", textList(c.redirectURIs));
    o.append("grantTypes", textList(c.grantTypes));
    o.append("responseTypes", textList(c.responseTypes));
    o.append("createdAt", instantOf(c.createdAt));
    clients.emplace_back(std::move(o));
  }
  for (const auto& [id, g] : st.grants) {
    jsonx::Object o;
    o.append("id", g.id);
    o.append("clientId", g.clientId);
    o.append("createdAt", instantOf(g.createdAt));
    o.append("lastUsedAt", instantOf(g.lastUsedAt));
    o.append("refreshDigest", g.refreshDigest);
    o.append("revoked", g.revoked);
    grants.emplace_back(std::move(o));
  }
  for (const auto& [digest, t] : st.accessTokens) {
    // An expired token stays expired: the clock offset that may have expired
    // it is not kept, so it is left out rather than revived.
    if (t.expiresAt <= now) continue;
    jsonx::Object o;
    o.append("digest", digest);
    o.append("grantId", t.grantId);
    o.append("expiresAt", instantOf(t.expiresAt));
    tokens.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("clients", std::move(clients));
  doc.append("grants", std::move(grants));
  doc.append("accessTokens", std::move(tokens));
  return doc;
}

jsonx::Value dataJSON(const State& st) {
  jsonx::Value ledger = ledgerJSON(st.ledger);
  ledger.asObject()->append("lastStamp", st.ledger.lastStamp());
  jsonx::Object doc;
  doc.append("version", kDataVersion);
  doc.append("user", st.user);
  // The three sign-in lists sit at the top level here, while a journal line holds them under
  // "oauth". restoreOAuth fits both, since it is handed whichever object contains them.
  for (auto& [key, value] : oauthJSON(st)) doc.append(key, std::move(value));
  doc.append("ledger", std::move(ledger));
  return doc;
}

// Works in three stages: read all lists into locals, check that they refer to each other
// correctly, then move them in. An absent list counts as empty, so a document with only "clients"
// removes all grants and access tokens.
Result<> restoreOAuth(State& st, const jsonx::Value& doc) {
  Result<> status;
  const jsonx::Array& clientList = arrayOr(doc, "clients", status);
  const jsonx::Array& grantList = arrayOr(doc, "grants", status);
  const jsonx::Array& tokenList = arrayOr(doc, "accessTokens", status);
  if (!status) return status;
  std::map<std::string, Client> clients;
  std::map<std::string, Grant> grants;
  std::map<std::string, AccessToken> tokens;
  TAKE(clients, readClients(clientList));
  TAKE(grants, readGrants(grantList));
  TAKE(tokens, readTokens(tokenList));
  // Each grant must belong to a client read from the same document, and below each token to such a
  // grant. Clients already in `st` do not count.
  for (const auto& [id, g] : grants)
    if (!clients.contains(g.clientId))
      return fail(fmt::format("grant {} names no stored client", id));
  for (const auto& [digest, t] : tokens)
    if (!grants.contains(t.grantId)) return fail("an access token names no stored grant");
  // Nothing from here on returns an error, so the old sign-in data is replaced as a whole.
  st.clients = std::move(clients);
  st.grants = std::move(grants);
  st.accessTokens = std::move(tokens);
  // The index is not stored but rebuilt from the grants. Given a live grant g1 with digest d1 and
  // a revoked g2 with d2, it holds only d1 -> g1, so d2 finds no grant.
  st.refreshIndex.clear();
  for (const auto& [id, g] : st.grants)
    if (!g.revoked && !g.refreshDigest.empty()) st.refreshIndex[g.refreshDigest] = id;
  return {};
}

Result<> restoreData(State& st, const jsonx::Value& doc) {
  if (!doc.isObject()) return fail("it is not a JSON object");
  // An absent version reads as 0 and is refused like any other that differs from kDataVersion.
  auto version = intMember(doc, "version", 0);
  if (!version || *version != kDataVersion)
    return fail(fmt::format("\"version\" must be {}", kDataVersion));
  const jsonx::Object* user = jsonx::Obj(doc, "user");
  if (!user) return fail("\"user\" must be an object");

  Result<> status;
  // Checked on a copy, so that nothing changes when a later part is invalid.
  State oauth;
  oauth.clockOffset = st.clockOffset;
  if (auto r = restoreOAuth(oauth, doc); !r) return r;
  const jsonx::Value& ledgerDoc = jsonx::Get(doc, "ledger");
  const jsonx::Object* ledgerObj = ledgerDoc.asObject();
  if (!ledgerObj) return fail("\"ledger\" must be an object");
  // Filled apart from `st.ledger`, which stays whole if the seed, the batches or the stamp turn
  // out invalid.
  Ledger ledger;
  LedgerSeed lists;
  // The stored expenses are in the stored account's main currency.
  TAKE(lists, readLedgerSeed(*ledgerObj, ledger, mainCurrencyOf(*user), st.nowMs()));
  std::vector<Batch> batches;
  const jsonx::Array& batchList = arrayOr(ledgerDoc, "batches", status);
  if (!status) return fail(fmt::format("ledger: {}", status.error().message()));
  TAKE(batches, readBatches(batchList));
  // A ledger without a stamp starts at 0; a negative one is refused.
  auto lastStamp = intMember(ledgerDoc, "lastStamp", 0);
  if (!lastStamp || *lastStamp < 0) return fail("ledger: \"lastStamp\" must be a whole number");

  applyLedgerSeed(ledger, std::move(lists));
  ledger.batches = std::move(batches);
  ledger.restoreStamp(*lastStamp);

  // All checks are behind, so the parts can be replaced one after another. Settings, codes,
  // consents and the other members of `st` keep their values.
  st.user = *user;
  st.ledger = std::move(ledger);
  st.clients = std::move(oauth.clients);
  st.grants = std::move(oauth.grants);
  st.accessTokens = std::move(oauth.accessTokens);
  st.refreshIndex = std::move(oauth.refreshIndex);
  return {};
}

#undef TAKE

Result<bool> loadDataFile(State& st, const std::string& path, std::string* generation) {
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) {
    // Only a missing file gives false. Any other failure to open is an error, so an unreadable
    // file is not taken for a fresh start.
    if (errno == ENOENT) return false;
    return fail(fmt::format("cannot read the data file {}: {}", path, sysErr()));
  }
  std::string text;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    // A signal can interrupt the read before it delivers anything; it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fmt::format("cannot read the data file {}: {}", path, sysErr()));
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  auto doc = jsonx::Decode(text);
  if (!doc)
    return fail(fmt::format("the data file {} is not valid JSON: {}", path, doc.error().message()));
  if (auto r = restoreData(st, *doc); !r)
    return fail(fmt::format("the data file {} cannot be used: {}", path, r.error().message()));
  // Files written before the journal existed have none.
  if (generation) *generation = jsonx::Str(*doc, "generation");
  return true;
}

// The order matters: write, sync, close, rename, then sync the directory. Since the rename
// replaces the name itself, a symbolic link at `path` is replaced and not followed.
Result<> writeDataFile(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // A bare file name has no parent path, and an empty one could not be opened for the directory
  // sync below.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file is in the target's own directory because a rename cannot cross file
  // systems. For data/box.json it is data/.box.json.tmp- and 12 random characters.
  const std::string tmp =
      (dir / ("." + target.filename().string() + ".tmp-" + randomToken().substr(0, 12))).string();
  auto failed = [&](const char* step) {
    // The reason is saved before the unlink, which may change errno.
    std::string why = sysErr();
    ::unlink(tmp.c_str());
    return fail(fmt::format("cannot save the data file {}: {}: {}", path, step, why));
  };
  {
    // O_EXCL refuses a name that already exists, and mode 0600 leaves access to the owner alone.
    // If this open fails there is no file of ours to remove, so the error returns without the
    // cleanup in `failed`.
    Fd f(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (f.fd < 0) return fail(fmt::format("cannot save the data file {}: {}", path, sysErr()));
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(f.fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed("write");
      // A write may take only part of the text; the loop goes on from the first byte not yet
      // written.
      done += static_cast<size_t>(n);
    }
    // Without this sync before the rename, a crash could leave the new name on disk with its
    // content missing.
    if (::fsync(f.fd) != 0) return failed("fsync");
    const int fd = f.fd;
    // Given up by the holder first, so that the explicit close below, whose error is reported, is
    // the only one.
    f.fd = -1;
    if (::close(fd) != 0) return failed("close");
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) return failed("rename");
  // The rename itself lasts only once the directory is synced.
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The outcome is not reported, since the new file already stands under its name.
  if (d.fd >= 0) ::fsync(d.fd);
  return {};
}

}  // namespace budgora::sandbox
