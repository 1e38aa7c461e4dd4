// Reads the benchmark's input file whole.
#pragma once

#include <fstream>
#include <string>

namespace budgora::bench {

inline bool readFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  size_t size = static_cast<size_t>(f.tellg());
  out.reserve(size + 64);  // the decoder's padding, so that it need not copy
  out.resize(size);
  f.seekg(0);
  return static_cast<bool>(f.read(out.data(), static_cast<std::streamsize>(out.size())));
}

}  // namespace budgora::bench
