// Internal: the few libsecret calls the keyring store makes, loaded with
// dlopen on first use. Each call blocks; the caller bounds it (keyring_store).
#pragma once

#include <optional>
#include <string>

#include "core/err.h"

namespace budgora::store::secret {

// An opaque GCancellable shared between the calling thread and a watcher.
class Cancellable {
 public:
  Cancellable();
  ~Cancellable();
  Cancellable(const Cancellable&) = delete;
  Cancellable& operator=(const Cancellable&) = delete;
  void cancel();
  void* get() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

// Loads libsecret (once); its failure says why.
Result<> load();

// The secret of (service, account), or nullopt when there is none.
Result<std::optional<std::string>> lookup(const std::string& service, const std::string& account,
                                          Cancellable& c);
Result<> store(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret, Cancellable& c);
// Removes it; true when something was removed.
Result<bool> clear(const std::string& service, const std::string& account, Cancellable& c);

// Whether an item exists, locked or not (without unlocking or reading it).
Result<bool> exists(const std::string& service, const std::string& account, Cancellable& c);

}  // namespace budgora::store::secret
