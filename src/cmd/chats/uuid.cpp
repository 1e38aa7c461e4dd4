#include <sodium.h>

#include <cstdlib>

#include "cmd/chats/chats.h"

namespace budgora::cmd {

std::string newUUID() {
  unsigned char b[16];
  // Safe to call again; -1 only when no random source could be opened, which
  // randombytes_buf then treats as fatal anyway.
  if (sodium_init() < 0) std::abort();
  randombytes_buf(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace budgora::cmd
