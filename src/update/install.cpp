// The installation chain: signed list, digest, program, proof, swap. Before
// the swap nothing outside the temporary files has changed, and those are
// removed on the way out whatever happened.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "store/store.h"
#include "update/eligibility.h"
#include "update/policy.h"
#include "update/release.h"

namespace fs = std::filesystem;

namespace budgora::update {
namespace {

// Unlinks a temporary file when the installation ends.
struct TempFile {
  // An empty path means there is nothing to unlink, and a negative fd means there is nothing to
  // close. Either can be used without the other.
  std::string path;
  int fd = -1;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// Gathers the body in memory, so max also bounds the memory used. This suits the small checksum
// and signature files, while the archive goes to disk.
Result<std::string> fetchText(const Context& ctx, const httpclient::Client& c,
                              const std::string& url, uint64_t max) {
  std::string body;
  auto r = download(ctx, c, url, max, [&](std::string_view chunk) -> Result<> {
    body.append(chunk);
    return {};
  });
  if (!r) return fail(r.error());
  return body;
}

std::string hex(const unsigned char* d, size_t n) {
  // sodium_bin2hex also writes a terminating NUL, so a 32-byte digest needs 65 characters, and
  // pop_back then leaves the 64 digits.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), d, n);
  out.pop_back();
  return out;
}

// Downloads the archive into a new temporary file, hashing it as it streams in.
Result<std::string> fetchArchive(const Context& ctx, const httpclient::Client& c,
                                 const std::string& url, TempFile& tmp) {
  tmp.path = (fs::temp_directory_path() / "budgora-update-XXXXXX").string();
  // mkostemp replaces the X's in place, so tmp.path holds the real name afterwards.
  tmp.fd = ::mkostemp(tmp.path.data(), O_CLOEXEC);
  if (tmp.fd < 0) {
    std::string e = std::strerror(errno);
    // No file was created, so the name is cleared to keep the destructor from unlinking a path
    // that is not ours.
    tmp.path.clear();
    return fail("cannot create a temporary file: " + e);
  }
  crypto_hash_sha256_state h;
  crypto_hash_sha256_init(&h);
  auto r = download(ctx, c, url, kMaxArchive, [&](std::string_view chunk) -> Result<> {
    crypto_hash_sha256_update(&h, reinterpret_cast<const unsigned char*>(chunk.data()),
                              chunk.size());
    // write may take only part of a chunk, so the loop goes on from the first unwritten byte and
    // repeats a call that a signal interrupted.
    for (size_t off = 0; off < chunk.size();) {
      ssize_t w = ::write(tmp.fd, chunk.data() + off, chunk.size() - off);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(std::string("write: ") + std::strerror(errno));
      off += static_cast<size_t>(w);
    }
    return {};
  });
  if (!r) return fail(r.error());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&h, digest);
  return hex(digest, sizeof digest);
}

}  // namespace

std::string archiveName() {
  return fmt::format("budgora_{}_{}.tar.gz", httpclient::OS(), httpclient::Arch());
}

// Each step relies on the one before it: the signature vouches for the list, the list for the
// archive's digest, and only then is the archive opened. The target is touched by nothing before
// replace, so an earlier failure leaves the old program in place.
Result<fs::path> installAt(const Context& ctx, const httpclient::Client& c, const std::string& base,
                           std::string_view version, bool loopbackHTTP, const fs::path& target) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return fail("cannot initialise libsodium");
  const std::string dir = fmt::format("{}/cli/v{}/", base, version);
  auto list = TRY(fetchText(ctx, c, dir + "checksums.txt", kMaxChecksums));
  auto sig = fetchText(ctx, c, dir + "checksums.txt.sig", kMaxSignature);
  if (!sig) return fail(Err::wrapf("cannot get the release signature", sig.error()));
  // Must come before checksumFor, because a digest from an unsigned list proves nothing. The
  // signature covers the exact bytes received, so the list must not be trimmed or rewritten first.
  TRY(verifyChecksums(list, *sig, loopbackHTTP));
  const std::string name = archiveName();
  auto want = TRY(checksumFor(list, name));

  TempFile archive;
  auto got = TRY(fetchArchive(ctx, c, dir + name, archive));
  // A plain string comparison is enough, as hex writes lower-case digits and checksumFor lowers
  // the ones it returns.
  if (got != want)
    return fail(Err::of(ErrRejected,
                        fmt::format("{}: SHA-256 is {}, checksums.txt says {}", name, got, want)));

  auto program = extract(archive.path, false);
  if (!program) return fail(Err::wrapf(name, program.error()));
  // The new program goes into the target's own directory, since rename cannot replace a file
  // across filesystems.
  auto written = writeTemp(target.parent_path(), **program);
  // Closes the archive reader whether or not the copy worked. The temporary archive itself stays
  // until the function returns.
  program->reset();
  if (!written) return fail(written.error());
  // Removes the new program if checkRuns or replace fails. After a successful replace the
  // temporary name no longer exists, so the unlink has no effect.
  TempFile fresh{written->string()};
  TRY(checkRuns(ctx, *written, version));
  TRY(replace(*written, target));
  return target;
}

Result<fs::path> install(const Context& ctx, const httpclient::Client& c, const std::string& base,
                         std::string_view version, bool loopbackHTTP) {
  auto exe = TRY(Executable());
  return installAt(ctx, c, base, version, loopbackHTTP, exe);
}

Result<fs::path> Install(const Context& ctx, const httpclient::Client& c,
                         std::string_view version) {
  auto dir = TRY(store::ConfigDir());
  TRY(lockRun(dir));
  // One deadline covers the downloads and the trial run together, not five minutes for each.
  const Context limited = ctx.withTimeout(std::chrono::minutes(5));
  auto base = TRY(baseURL());
  auto path = TRY(install(limited, c, base.url, version, base.loopbackHTTP));
  // The result is ignored because the program has already been replaced, and a state that cannot
  // be saved must not turn that into a failure. The new time puts off the daily check for 24
  // hours.
  changeState(dir, std::chrono::seconds(5), [](State& s) {
    s.lastCheck = std::chrono::system_clock::now();
    return true;
  });
  return path;
}

}  // namespace budgora::update
