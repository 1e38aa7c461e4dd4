/*
 * Produces random tokens and SHA-256 digests as text and compares secrets, through libsodium; both
 * digest functions share one hashing helper and differ in their encoding, and tokens use the same
 * base64url encoder.
 */
#include "sandbox/crypto.h"

#include <sodium.h>

#include <array>

namespace budgora::sandbox {
namespace {

std::string base64url(const unsigned char* bin, size_t n) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length counts the closing NUL that libsodium writes: 32 bytes need 44, and the resize
  // below leaves 43 characters.
  std::string out(sodium_base64_encoded_len(n, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bin, n, variant);
  out.resize(out.find('\0'));
  return out;
}

}  // namespace

bool cryptoInit() { return sodium_init() >= 0; }

std::string randomToken() {
  std::array<unsigned char, 32> buf{};
  randombytes_buf(buf.data(), buf.size());
  return base64url(buf.data(), buf.size());
}

namespace {

std::array<unsigned char, crypto_hash_sha256_BYTES> sha256(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  return digest;
}

}  // namespace

std::string sha256url(std::string_view text) {
  auto digest = sha256(text);
  return base64url(digest.data(), digest.size());
}

std::string sha256hex(std::string_view text) {
  auto digest = sha256(text);
  // 64 digits plus libsodium's closing NUL, which pop_back then drops.
  std::string out(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), digest.data(), digest.size());
  out.pop_back();
  return out;
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Empty views may hold null pointers, so they do not reach sodium_memcmp.
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace budgora::sandbox
