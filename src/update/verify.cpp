// Trust in a release: the signed checksum list and the digest it gives.
#include <sodium.h>

#include <fmt/format.h>

#include <cstdlib>

#include "core/quote.h"
#include "core/text.h"
#include "update/release.h"

#ifndef BUDGORA_RELEASE_PUBKEY_BUILTIN
#error "the build names the built-in release key (BUDGORA_RELEASE_PUBKEY)"
#endif

namespace budgora::update {
namespace {

constexpr const char* kUnsigned =
    "checksums.txt is not signed by a Budgora release key; the update was dropped";

// Returns the bytes only if the text decodes to exactly want of them. No characters are ignored
// and trailing ones make the decoding fail, so callers trim white space first.
std::optional<std::vector<unsigned char>> base64(std::string_view text, size_t want) {
  // The few spare bytes let slightly overlong input decode, and the length comparison then refuses
  // it.
  std::vector<unsigned char> out(want + 3);
  size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != want)
    return std::nullopt;
  out.resize(len);
  return out;
}

Result<Key> decodeKey(std::string_view text) {
  auto k = base64(text, crypto_sign_PUBLICKEYBYTES);
  if (!k) return fail(fmt::format("invalid release public key {}", quote(text)));
  return *k;
}

// True for an empty string, so the caller checks the length as well.
bool isHex(std::string_view s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// The built-in key is in every result, and the environment can only add a second one. A built-in
// key that does not decode is an error, not an empty list.
Result<std::vector<Key>> trustedKeys(bool loopbackHTTP) {
  std::vector<Key> keys;
  auto builtIn = TRY(decodeKey(BUDGORA_RELEASE_PUBKEY_BUILTIN));
  keys.push_back(builtIn);
  const char* extra = std::getenv(std::string(kPubkeyEnv).c_str());
  std::string_view text = trimSpace(extra ? extra : "");
  if (text.empty()) return keys;
  // An extra key without a loopback download URL stops the update instead of being ignored, so the
  // setting cannot widen trust for a remote server.
  if (!loopbackHTTP)
    return fail(Err::of(
        ErrBadSetting,
        fmt::format("{} is only accepted with a localhost BUDGORA_DOWNLOADS_URL", kPubkeyEnv)));
  auto k = decodeKey(text);
  if (!k) return fail(Err::mark(ErrBadSetting, k.error()));
  keys.push_back(*k);
  return keys;
}

// One matching key is enough. White space around the signature is trimmed, but the list is checked
// byte for byte. A malformed signature gives the same false as a wrong one.
bool signedBy(std::string_view list, std::string_view sig, const std::vector<Key>& keys) {
  if (sodium_init() < 0) return false;
  auto s = base64(trimSpace(sig), crypto_sign_BYTES);
  if (!s) return false;
  for (const Key& k : keys)
    if (crypto_sign_verify_detached(s->data(), reinterpret_cast<const unsigned char*>(list.data()),
                                    list.size(), k.data()) == 0)
      return true;
  return false;
}

Result<> verifyChecksums(std::string_view list, std::string_view sig, bool loopbackHTTP) {
  auto keys = TRY(trustedKeys(loopbackHTTP));
  if (!signedBy(list, sig, keys)) return fail(Err::of(ErrRejected, kUnsigned));
  return {};
}

// Reads lines of a digest and a file name, such as 64 hexadecimal digits followed by
// "budgora_linux_amd64.tar.gz". The first well-formed line for the name wins. The list must
// already have passed verifyChecksums, as nothing here checks where it came from.
Result<std::string> checksumFor(std::string_view list, std::string_view name) {
  constexpr size_t kMaxLine = 64 * 1024;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t nl = list.find('\n', pos);
    size_t end = nl == std::string_view::npos ? list.size() : nl;
    std::string_view line = list.substr(pos, end - pos);
    // On a last line without a newline this lands past the end of the list and stops the loop.
    pos = end + 1;
    // A line past the reader's limit ends the reading, as a scanner would.
    if (line.size() > kMaxLine) break;
    auto f = fields(line);
    if (f.size() != 2) continue;
    std::string_view file = f[1];
    // sha256sum puts "*" before the name of a file read in binary mode, and it is not part of the
    // name.
    if (file.starts_with('*')) file.remove_prefix(1);
    if (file != name) continue;
    // A malformed digest does not end the search, so a later correct line for the same name can
    // still be used.
    if (f[0].size() != 64 || !isHex(f[0])) continue;
    // Lower case matches the digest computed from the download, which is compared as text.
    return asciiLower(f[0]);
  }
  return fail(Err::of(ErrRejected, fmt::format("checksums.txt has no SHA-256 for {}", name)));
}

}  // namespace budgora::update
