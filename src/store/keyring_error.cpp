#include <algorithm>
#include <array>

#include "core/text.h"
#include "store/store.h"

namespace budgora::store {

Err keyringError(const Err& e) {
  // A machine without libsecret fails to load it with "No such file or
  // directory", which the table below already takes as a missing keyring.
  const std::string text = asciiLower(e.message());
  static constexpr std::array<std::string_view, 6> missing = {"dbus",
                                                              "d-bus",
                                                              "secret service",
                                                              "org.freedesktop.secrets",
                                                              "no such file or directory",
                                                              "not provided by any .service"};
  for (auto m : missing)
    if (text.find(m) != std::string::npos)
      return Err::wrap(std::string(ErrNoKeyring.text) + ": " + e.message(), Err::of(ErrNoKeyring));
  return Err::wrapf("keyring", e);
}

}  // namespace budgora::store
