// PKCE verifier, challenge and state from libsodium's random source and SHA-256.
#include <sodium.h>

#include <array>
#include <mutex>
#include <string>

#include "auth/oauth.h"

namespace budgora::auth {
namespace {

// Turns random bytes and SHA-256 digests into URL-ready text. Both public functions go through one
// library initialisation, run once per process with its result remembered, and share one base64url
// encoder.
bool sodiumReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = sodium_init() >= 0; });
  return ok;
}

std::string base64url(const unsigned char* data, size_t len) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length counts the closing NUL: 32 bytes need 44 here, and the resize below cuts
  // that to 43 characters.
  std::string out(sodium_base64_encoded_len(len, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, len, variant);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

}  // namespace

Result<std::string> randomToken() {
  if (!sodiumReady()) return fail("the system's random source is not available");
  std::array<unsigned char, 32> buf{};
  randombytes_buf(buf.data(), buf.size());
  std::string t = base64url(buf.data(), buf.size());
  // Wipes the raw bytes once encoded, so that only the returned text holds the value.
  sodium_memzero(buf.data(), buf.size());
  return t;
}

std::string pkceChallenge(std::string_view verifier) {
  sodiumReady();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return base64url(digest.data(), digest.size());
}

}  // namespace budgora::auth
