#include <cstdlib>

#include "store/store.h"

namespace budgora::store {

namespace {
// The value in double quotes with backslash escapes, so that whatever the
// environment holds cannot break the message line.
std::string quote(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}
}  // namespace

Result<std::shared_ptr<Store>> Open(std::string_view apiURL, std::ostream& warn,
                                    KeyringTimeouts timeouts) {
  std::string account = Account(apiURL);
  const char* sel = std::getenv("BUDGORA_CLI_CREDENTIAL_STORE");
  std::string choice = sel ? sel : "";
  if (choice.empty() || choice == "keyring") return newKeyringStore(std::move(account), timeouts);
  if (choice == "file") {
    auto dir = ConfigDir();
    if (!dir) return fail(dir.error());
    auto path = *dir / ("credentials-" + safeName(account) + ".json");
    warn << "warning: BUDGORA_CLI_CREDENTIAL_STORE=file: tokens are stored unencrypted in "
         << path.string() << " (development and testing only)\n";
    return newFileStore(std::move(path));
  }
  return fail("BUDGORA_CLI_CREDENTIAL_STORE must be \"keyring\" or \"file\", not " + quote(choice));
}

}  // namespace budgora::store
