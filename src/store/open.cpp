/*
 * Picks the login store from an environment variable. Unset and empty both mean the keyring, and
 * an unknown value is an error rather than a fallback, so a typo cannot send tokens to a store
 * nobody chose.
 */
#include <cstdlib>

#include "core/quote.h"
#include "store/store.h"

namespace budgora::store {

Result<std::shared_ptr<Store>> Open(std::string_view apiURL, std::ostream& warn,
                                    KeyringTimeouts timeouts) {
  std::string account = Account(apiURL);
  const char* sel = std::getenv("BUDGORA_CLI_CREDENTIAL_STORE");
  std::string choice = sel ? sel : "";
  if (choice.empty() || choice == "keyring") return newKeyringStore(std::move(account), timeouts);
  if (choice == "file") {
    auto dir = TRY(ConfigDir());
    // Account "localhost:8443" gives "credentials-localhost_8443.json".
    auto path = dir / ("credentials-" + safeName(account) + ".json");
    warn << "warning: BUDGORA_CLI_CREDENTIAL_STORE=file: tokens are stored unencrypted in "
         << path.string() << " (development and testing only)\n";
    return newFileStore(std::move(path));
  }
  return fail("BUDGORA_CLI_CREDENTIAL_STORE must be \"keyring\" or \"file\", not " + quote(choice));
}

}  // namespace budgora::store
