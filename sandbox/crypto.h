// Random secrets and the hashing the authorization server needs (PKCE S256,
// tokens kept only as digests).
#pragma once

#include <string>
#include <string_view>

namespace budgora::sandbox {

// Must be called once before the other functions (idempotent, thread-safe).
bool cryptoInit();
// 32 random bytes as base64url without padding (43 characters).
std::string randomToken();
// base64url without padding of the SHA-256 of `text`.
std::string sha256url(std::string_view text);
// Lower-case hex of the SHA-256 of `text` (64 characters), as sha256sum shows it.
std::string sha256hex(std::string_view text);
// Equal length and bytes, in time independent of where they differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace budgora::sandbox
