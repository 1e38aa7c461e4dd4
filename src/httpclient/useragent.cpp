/*
 * Builds the user agent from the caller's version and platform names chosen by the preprocessor,
 * so they describe the build's target, not the running machine: version "1.2.0" built for 64-bit
 * x86 Linux gives "budgora-cli/1.2.0 (linux/amd64)".
 */
#include <fmt/format.h>

#include "httpclient/httpclient.h"

namespace budgora::httpclient {

std::string_view OS() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#elif defined(__FreeBSD__)
  return "freebsd";
#else
  return "unknown";
#endif
}

std::string_view Arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

std::string UserAgent(std::string_view version) {
  return fmt::format("budgora-cli/{} ({}/{})", version, OS(), Arch());
}

}  // namespace budgora::httpclient
