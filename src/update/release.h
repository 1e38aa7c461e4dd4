// Fetching a release from the download server and putting it in place of the
// running program. Nothing downloaded is trusted until it is proven: the
// checksum list must carry an Ed25519 signature by a trusted release key, the
// archive must match its SHA-256 from that list, and the program taken out of
// it must start and report the expected version before it replaces the old one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/err.h"
#include "httpclient/httpclient.h"
#include "update/version.h"

namespace budgora::update {

inline constexpr uint64_t kMaxLatest = 64;
inline constexpr uint64_t kMaxChecksums = 1 << 20;
inline constexpr uint64_t kMaxSignature = 4096;
inline constexpr uint64_t kMaxArchive = 200ull << 20;
inline constexpr std::string_view kPubkeyEnv = "BUDGORA_RELEASE_PUBKEY";
inline const Sentinel ErrUpdateRunning{"another budgora update is running; try again in a minute"};
// A release that failed its proof (signature, checksum, the version the new
// program reports): trying again fetches the same untrusted files.
inline const Sentinel ErrRejected{"the release was refused"};
// A setting of the environment (download URL, extra release key) that cannot
// be used as it is.
inline const Sentinel ErrBadSetting{"bad update setting"};

// Receives downloaded bytes; false stops the download (a write failure).
using Writer = std::function<Result<>(std::string_view chunk)>;

// A plain GET whose 200 body goes to `w`, refused past `max` bytes.
Result<> download(const Context& ctx, const httpclient::Client& c, const std::string& url,
                  uint64_t max, const Writer& w);
// The release version that "/cli/latest.txt" names.
Result<Version> fetchLatest(const Context& ctx, const httpclient::Client& c,
                            const std::string& base);
// The same under the configured base URL, as "MAJOR.MINOR.PATCH".
Result<std::string> Latest(const Context& ctx, const httpclient::Client& c);

// "budgora_linux_amd64.tar.gz" for this build.
std::string archiveName();

using Key = std::vector<unsigned char>;
// The built-in key and, with a loopback download URL, the one in the environment.
Result<std::vector<Key>> trustedKeys(bool loopbackHTTP);
Result<> verifyChecksums(std::string_view list, std::string_view sig, bool loopbackHTTP);
// The signature check against given keys.
bool signedBy(std::string_view list, std::string_view sig, const std::vector<Key>& keys);
// The lower-case hexadecimal SHA-256 the list gives for `name`.
Result<std::string> checksumFor(std::string_view list, std::string_view name);

// The program inside an opened archive, read at most up to its declared size.
class Program {
 public:
  virtual ~Program() = default;
  // Fills `buf` with up to `n` bytes; 0 at the end.
  virtual Result<size_t> read(char* buf, size_t n) = 0;
};
// The regular file "budgora" at the archive's top level ("budgora.exe" in a zip).
Result<std::unique_ptr<Program>> extract(const std::filesystem::path& archive, bool zip);

// The program copied to a new executable file in `dir`, flushed to disk.
Result<std::filesystem::path> writeTemp(const std::filesystem::path& dir, Program& r);
// Runs `path version --json` (bounded in time, no terminal) and checks the version.
Result<> checkRuns(const Context& ctx, const std::filesystem::path& path, std::string_view version);
// Puts `fresh` at `target`; at every moment `target` is one whole program.
Result<> replace(const std::filesystem::path& fresh, const std::filesystem::path& target);

// The whole chain for `target` (the running program, or a test's copy).
Result<std::filesystem::path> installAt(const Context& ctx, const httpclient::Client& c,
                                        const std::string& base, std::string_view version,
                                        bool loopbackHTTP, const std::filesystem::path& target);
Result<std::filesystem::path> install(const Context& ctx, const httpclient::Client& c,
                                      const std::string& base, std::string_view version,
                                      bool loopbackHTTP);
// The entry of the `update` command: under the update lock, within 5 minutes.
Result<std::filesystem::path> Install(const Context& ctx, const httpclient::Client& c,
                                      std::string_view version);
// Deletes the executable's ".old" copy; errors are ignored.
void removeOld();

}  // namespace budgora::update
