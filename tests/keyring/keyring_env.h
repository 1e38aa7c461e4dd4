// Test helper: a private home for a keyring daemon, so that tests never touch
// the keyring of the person running them.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace budgora::testing {

class PrivateHome {
 public:
  PrivateHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "keyring-test-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    for (const char* d : {"data", "config", "cache", "run"})
      std::filesystem::create_directories(root / d);
    ::chmod((root / "run").c_str(), 0700);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    // No display: an unlock prompt can never be shown.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  ~PrivateHome() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

}  // namespace budgora::testing
