/*
 * Makes UUIDs, random or from given bits, and codes the opaque cursors. newUUID only draws the
 * bits and leaves the form to uuidFromBits. A sealed cursor is base64url text of the payload, a
 * bar and a ten-character check over salt and payload; openCursor undoes the coding, computes the
 * check again and compares.
 */
#include "sandbox/ids.h"

#include "sandbox/crypto.h"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <cstring>

namespace budgora::sandbox {

std::string newUUID() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  uint64_t hi = 0, lo = 0;
  std::memcpy(&hi, b.data(), 8);
  std::memcpy(&lo, b.data() + 8, 8);
  return uuidFromBits(hi, lo);
}

std::string uuidFromBits(uint64_t hi, uint64_t lo) {
  hi = (hi & ~uint64_t{0xF000}) | 0x4000;                      // version 4
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
  lo = (lo & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);  // RFC 4122 variant
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", hi >> 32, (hi >> 16) & 0xFFFF,
                     hi & 0xFFFF, lo >> 48, lo & 0xFFFFFFFFFFFFull);
}

std::string base64urlEncode(std::string_view bytes) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // This length counts the terminating zero byte, which the resize below cuts off again.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.find('\0'));
  return out;
}

std::optional<std::string> base64urlDecode(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t len = 0;
  const char* end = nullptr;
  // Given `end`, libsodium can stop at a foreign character and still return 0; comparing `end`
  // with the text's end refuses such leftovers.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

namespace {

constexpr size_t kMaxCursor = 512;

std::string cursorCheck(std::string_view salt, std::string_view payload) {
  return sha256url(std::string(salt).append("|").append(payload)).substr(0, 10);
}

}  // namespace

std::string sealCursor(std::string_view salt, std::string_view payload) {
  return base64urlEncode(std::string(payload) + "|" + cursorCheck(salt, payload));
}

std::optional<std::string> openCursor(std::string_view salt, std::string_view cursor) {
  if (cursor.empty() || cursor.size() > kMaxCursor) return std::nullopt;
  auto raw = base64urlDecode(cursor);
  if (!raw) return std::nullopt;
  // The last bar splits, so a payload may hold bars: "a|b|check" yields "a|b".
  const size_t bar = raw->rfind('|');
  if (bar == std::string::npos) return std::nullopt;
  std::string_view payload = std::string_view(*raw).substr(0, bar);
  if (std::string_view(*raw).substr(bar + 1) != cursorCheck(salt, payload)) return std::nullopt;
  return std::string(payload);
}

}  // namespace budgora::sandbox
