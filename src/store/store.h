// Where the login is kept: normally the operating system's keyring (Secret
// Service over D-Bus), or a plain file when BUDGORA_CLI_CREDENTIAL_STORE=file.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/err.h"

namespace budgora::store {

inline const Sentinel ErrNoCredentials{"no stored credentials"};
inline const Sentinel ErrNoKeyring{"no OS keyring available"};
// The stored record is there but cannot be used (not JSON, the wrong shape, a
// directory in place of the file): `login` replaces it, `logout` removes it.
inline const Sentinel ErrUnreadable{"stored credentials are unreadable"};
// A local file or folder could not be read, written or created; the message
// names the path and the system's reason. Nothing a retry later would mend.
inline const Sentinel ErrLocal{"local file failure"};
// The keyring did not answer in time (locked with no way to prompt, or a
// Secret Service that never replies). The message names the file store as the
// way out; it is deliberately not ErrNoKeyring.
inline const Sentinel ErrKeyringTimeout{"the OS keyring did not answer"};

inline constexpr std::string_view kService = "budgora-cli";

using Time = std::chrono::system_clock::time_point;

struct Credentials {
  std::string APIURL;
  std::string ClientID;
  std::string AccessToken;
  Time AccessExpiresAt{};
  std::string RefreshToken;
  std::string Email;  // left out of the JSON when empty
  Time StoredAt{};

  // The record as one JSON object, members in field order: compact (keyring)
  // or indented by two spaces without a final line break (file).
  std::string json(bool indent = false) const;
  bool operator==(const Credentials&) const = default;
};

// RFC 3339 in UTC with the second's fraction (up to nine digits, trailing zeros
// dropped, none when zero): "2026-12-03T19:14:35.5Z".
std::string formatTime(Time t);
// Reads RFC 3339 with any fraction and a "Z" or "+hh:mm" / "-hh:mm" offset.
Result<Time> parseTime(std::string_view s);

class Store {
 public:
  virtual ~Store() = default;
  // Removes the stored login; removing what is not there is no error.
  virtual Result<> Delete() = 0;
  // The stored login; ErrNoCredentials when there is none.
  virtual Result<Credentials> Load() = 0;
  // "os-keyring", or "file (" + path + ")".
  virtual std::string Name() const = 0;
  // Replaces the stored login.
  virtual Result<> Save(const Credentials& c) = 0;
  // Whether a save may have been cut off before its new record replaced the
  // old one (one is left beside it). Cheap, and takes no lock.
  virtual bool Interrupted() const { return false; }
  // Finishes such a save; to be called under the refresh lock, which every
  // save holds. A complete, valid record for the same API URL that is newer
  // than the stored one replaces it; anything else left there is removed.
  virtual Result<> Recover() { return {}; }
};

// How long keyring calls may take. Reads are short so that a keyring that never
// answers cannot hang a command; writes and deletes (login, logout) wait long
// enough for a person to answer an unlock prompt. An interrupt (SIGINT, see
// Context::installInterruptHandler) ends any of them at once.
struct KeyringTimeouts {
  std::chrono::milliseconds read{std::chrono::seconds(5)};
  std::chrono::milliseconds write{std::chrono::seconds(120)};
};

// The configuration directory (BUDGORA_CONFIG_DIR, else $XDG_CONFIG_HOME or
// ~/.config, joined with "budgora"), created 0700 when missing; an existing
// one is tightened to 0700.
Result<std::filesystem::path> ConfigDir();
// Where the configuration directory is, without creating or changing it.
Result<std::filesystem::path> ConfigDirPath();
// The lower-cased host[:port] of the API URL, or the text itself.
std::string Account(std::string_view apiURL);
// The store that BUDGORA_CLI_CREDENTIAL_STORE selects. The keyring store does
// not touch D-Bus or load libsecret until it is first used.
Result<std::shared_ptr<Store>> Open(std::string_view apiURL, std::ostream& warn,
                                    KeyringTimeouts timeouts = {});
// configuration directory / "refresh-" + safeName(account) + ".lock".
Result<std::filesystem::path> LockPath(std::string_view apiURL);

// The two implementations, for callers (and tests) that want one directly.
std::shared_ptr<Store> newKeyringStore(std::string account, KeyringTimeouts timeouts = {});
std::shared_ptr<Store> newFileStore(std::filesystem::path path);

std::string safeName(std::string_view s);
// The record in `bytes`. A failure is ErrUnreadable; `source` (the file it was
// read from), when given, is named before the decoder's reason.
Result<Credentials> decode(std::string_view bytes, std::string_view source = {});
Err keyringError(const Err& e);

}  // namespace budgora::store
