// Storing a file: its SHA-256 and size read once, the announcement, the bytes
// sent straight to the storage address the service hands out (its method and
// headers, no bearer token, the very file that was hashed), the completion,
// and the wait for processing.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cmd/files/files.h"
#include "core/library.h"
#include "output/output.h"

namespace budgora::cmd::files {
namespace {

// One fixed buffer of a mebibyte serves a file of any size, so hashing never holds the whole file
// in memory.
constexpr size_t kReadPiece = size_t{1} << 20;
// What is read of storage's answer before it is let go.
constexpr size_t kStorageAnswer = size_t{1} << 20;
// The pause between two status requests, not a time limit on the wait.
constexpr auto kPollEvery = std::chrono::milliseconds(1500);

// Closes the file on every way out.
struct fileHandle {
  // A negative value means there is nothing to close, so the result of a failed openRegular can be
  // put in a handle directly.
  int fd = -1;
  explicit fileHandle(int f) : fd(f) {}
  ~fileHandle() {
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor number twice, and by the second time that number could
  // belong to another open file.
  fileHandle(const fileHandle&) = delete;
  fileHandle& operator=(const fileHandle&) = delete;
};

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Opened without waiting (a FIFO would block a plain open) and only when it
// is a regular file.
int openRegular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  // The type is checked on the open descriptor and not on the path, so the file that passed is the
  // one read later, even if the path is replaced in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct digest {
  std::string hex;
  uint64_t size = 0;
};

// The TLS library that the network library loads anyway hashes with the
// processor's SHA instructions, about four times libsodium's portable code on
// a large file; libsodium stays the fallback where it cannot be opened.
struct evpApi {
  void* (*newCtx)() = nullptr;
  void (*freeCtx)(void*) = nullptr;
  const void* (*sha256)() = nullptr;
  int (*init)(void*, const void*, void*) = nullptr;
  int (*update)(void*, const void*, size_t) = nullptr;
  int (*final)(void*, unsigned char*, unsigned int*) = nullptr;
};

// The table is a function static, shared by every hash in the run. Null tells the sha256 class to
// use libsodium.
const evpApi* evp() {
  static LazyApi<evpApi> table("libcrypto.so.3", [](Library& lib, evpApi& a) {
    lib.bind(a.newCtx, "EVP_MD_CTX_new");
    lib.bind(a.freeCtx, "EVP_MD_CTX_free");
    lib.bind(a.sha256, "EVP_sha256");
    lib.bind(a.init, "EVP_DigestInit_ex");
    lib.bind(a.update, "EVP_DigestUpdate");
    lib.bind(a.final, "EVP_DigestFinal_ex");
  });
  auto got = table.get();
  return got ? *got : nullptr;
}

// One SHA-256 over pieces, through whichever library is there.
class sha256 {
 public:
  // Whether ctx_ is null decides the library for the object's whole life: add, hex and the
  // destructor test nothing else. So a context that fails to start is freed and set back to null,
  // and only then is the libsodium state begun.
  sha256() : api_(evp()) {
    if (api_) ctx_ = api_->newCtx();
    if (ctx_ && api_->init(ctx_, api_->sha256(), nullptr) != 1) {
      api_->freeCtx(ctx_);
      ctx_ = nullptr;
    }
    if (!ctx_) crypto_hash_sha256_init(&st_);
  }
  ~sha256() {
    if (ctx_) api_->freeCtx(ctx_);
  }
  sha256(const sha256&) = delete;
  sha256& operator=(const sha256&) = delete;

  void add(const unsigned char* p, size_t n) {
    if (ctx_)
      api_->update(ctx_, p, n);
    else
      crypto_hash_sha256_update(&st_, p, n);
  }
  // Ends the hash, so call it once, after the last add. The 32 bytes of the digest become 64 hex
  // digits, and the text buffer has 65 places to hold the closing NUL.
  std::string hex() {
    unsigned char out[crypto_hash_sha256_BYTES];
    unsigned int len = sizeof out;
    if (ctx_)
      api_->final(ctx_, out, &len);
    else
      crypto_hash_sha256_final(&st_, out);
    char text[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(text, sizeof text, out, sizeof out);
    return text;
  }

 private:
  const evpApi* api_;
  void* ctx_ = nullptr;
  crypto_hash_sha256_state st_{};
};

Result<digest> hashFile(int fd, const std::string& path) {
  // libsodium returns 1 when it was already started, so only a negative result is a failure.
  if (sodium_init() < 0) return fail("cannot start the SHA-256 library");
  sha256 h;
  std::vector<unsigned char> buf(kReadPiece);
  digest d;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    // A signal arrived before any byte was read; nothing is lost by reading again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
    if (n == 0) break;
    h.add(buf.data(), size_t(n));
    // The size is the sum of what was hashed, not what fstat reported, so both announced values
    // describe the same bytes.
    d.size += uint64_t(n);
  }
  d.hex = h.hex();
  return d;
}

// "content-TYPE" -> "Content-Type".
std::string canonicalName(std::string_view name) {
  std::string out(name);
  // True at the start and after each hyphen, where a letter has to be a capital: "x-amz-DATE"
  // becomes "X-Amz-Date". Only ASCII letters change.
  bool upper = true;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z' && upper)
      c = char(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z' && !upper)
      c = char(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

// Text for a header value: a string goes without JSON quotes and null becomes empty. Other kinds
// are wrapped in a one-element array so that strList can turn them into text.
std::string plainText(const jsonx::Value& v) {
  if (const std::string* s = v.asString()) return *s;
  if (v.isNull()) return "";
  jsonx::Array one{v};
  return strList(one).front();
}

// A leading slash marks a path on the service itself, which needs the API address in front;
// anything else is used unchanged.
std::string serviceURL(const app& a, const std::string& url) {
  return url.starts_with("/") ? a.apiURL + url : url;
}

// An empty id would address the whole collection, and "." or ".." are path steps that URL handling
// may resolve away, so all three are refused before a route is built.
Result<std::string> documentRoute(const std::string& id, const std::string& name) {
  if (id.empty() || id == "." || id == "..")
    return fail(output::failure(output::Exit::Failed, "the service gave no usable id for " + name));
  return "documents/" + httpclient::PathEscape(id);
}

// The bytes to the storage address, exactly as it was handed out.
Result<> sendToStorage(const Context& ctx, const app& a, const jsonx::Value& upload, int fd,
                       uint64_t size, const std::string& name, ui::Progress& progress) {
  std::string method = jsonx::Str(upload, "method");
  if (method.empty()) method = "PUT";
  httpclient::Request req(method, serviceURL(a, jsonx::Str(upload, "url")));
  if (const jsonx::Object* h = jsonx::Obj(upload, "headers"))
    for (const auto& [k, v] : *h) req.headers.set(canonicalName(k), plainText(v));
  req.bodyFd = fd;
  req.bodyLength = size;
  uint64_t counted = 0;
  // The callback gets a running total while the progress bar takes increments: totals of 100 and
  // then 250 advance it by 100 and then 150.
  req.onSent = [&](uint64_t sent) {
    if (sent > counted) progress.advance(sent - counted);
    counted = sent;
  };
  size_t read = 0;
  // Storage's answer is counted and dropped. Returning false past the limit stops the transfer,
  // which comes back as ErrSinkStopped and is let through below.
  auto resp = a.http.Do(ctx, req, [&](std::string_view chunk) {
    read += chunk.size();
    return read <= kStorageAnswer;
  });
  // Past the first mebibyte of a 2xx answer nothing more is worth reading.
  if (!resp && !resp.error().is(httpclient::ErrSinkStopped)) return fail(resp.error());
  if (resp && !resp->ok()) {
    output::Error e = output::record(
        output::Exit::Failed,
        fmt::format("storage refused the upload of {} (HTTP {})", name, resp->status),
        "retry the upload");
    e.Status = resp->status;
    return fail(output::asErr(std::move(e)));
  }
  return {};
}

}  // namespace

// Stops at the first path that cannot be used, as a usage error. The descriptor is not kept, so
// uploadDocument opens and checks the path again.
Result<> checkPaths(const Command& c, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    const int fd = openRegular(p);
    if (fd < 0) return fail(usagef(c, "{} is not a readable file", p));
    ::close(fd);
  }
  return {};
}

// The order is fixed: the announcement needs the hash and size, the storage address comes from its
// answer, and completion follows the bytes. The handle stays open throughout, so what is sent
// comes from the file that was hashed. The value returned is the latest answer from the service.
Result<jsonx::Value> uploadDocument(const Context& ctx, const app& a, const std::string& path,
                                    const std::string& source, bool wait, ui::Progress& progress) {
  const std::string name = baseName(path);
  fileHandle file(openRegular(path));
  if (file.fd < 0) return fail(fmt::format("{} is not a readable file", path));
  const digest d = TRY(hashFile(file.fd, path));
  jsonx::Object announce;
  announce.set("filename", name);
  announce.set("contentType", contentTypeOf(path));
  announce.set("size", int64_t(d.size));
  announce.set("sha256", d.hex);
  announce.set("source", source);
  jsonx::Value answer = TRY(a.fetch(ctx, "POST", "documents", std::move(announce)));
  const jsonx::Value& upload = jsonx::Get(answer, "upload");
  // With no bytes to send, the bar still moves by the full size, so a run over several files adds
  // up.
  if (jsonx::Bool(answer, "duplicate") || upload.isNull()) {
    progress.advance(d.size);
    return answer;
  }
  // Worked out before the transfer, so an unusable id fails without sending the file.
  const std::string route = TRY(documentRoute(jsonx::Str(answer, "document", "id"), name));
  TRY(sendToStorage(ctx, a, upload, file.fd, d.size, name, progress));
  answer = TRY(a.fetch(ctx, "POST", route + "/complete"));
  if (!wait) return answer;
  // The completion's own answer is looked at first, so a document that is ready at once costs no
  // pause. A status other than ready or failed counts as still in progress.
  for (;;) {
    const std::string status = jsonx::Str(answer, "document", "status");
    if (status == "ready") return answer;
    if (status == "failed")
      return fail(
          output::failure(output::Exit::Failed,
                          name + " could not be stored (status failed); delete it and add it again",
                          "delete the file and upload it again"));
    // False means the context ended during the pause, and its error becomes the result.
    if (!ctx.sleepFor(kPollEvery)) return fail(*ctx.err());
    answer = TRY(a.fetch(ctx, "GET", route));
  }
}

std::string storedLine(const std::string& path, const jsonx::Value& answer) {
  const jsonx::Value& doc = jsonx::Get(answer, "document");
  const std::string tail = " · " + jsonx::Str(doc, "status") + " · id " + jsonx::Str(doc, "id");
  if (jsonx::Bool(answer, "duplicate")) return baseName(path) + " was already stored" + tail;
  return "Stored " + baseName(path) + tail;
}

}  // namespace budgora::cmd::files
