// Identifiers of ledger items and the coding of opaque cursors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace budgora::sandbox {

// A random version-4 UUID, lower case, 8-4-4-4-12.
std::string newUUID();
// The same form from 128 given bits (version and variant bits forced), for
// generated data that must come out the same for the same seed.
std::string uuidFromBits(uint64_t hi, uint64_t lo);

// base64url without padding, and back; nullopt for text that is not that.
std::string base64urlEncode(std::string_view bytes);
std::optional<std::string> base64urlDecode(std::string_view text);

// An opaque cursor: `payload` with a check made with `salt` (one per kind of
// listing), so that an edited cursor, or one of another listing, is refused
// rather than read as some other position; and back, nullopt when refused.
std::string sealCursor(std::string_view salt, std::string_view payload);
std::optional<std::string> openCursor(std::string_view salt, std::string_view cursor);

}  // namespace budgora::sandbox
