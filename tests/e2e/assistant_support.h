// The assistant commands against the in-process sandbox: its scripted
// replies, the turn a request started, and files to attach.
#pragma once

#include <fstream>
#include <regex>
#include <string>

#include "e2e/ledger_support.h"

namespace budgora::asktest {

// What the sandbox's assistant answers to "spent 12.50 on coffee" (stdout).
inline std::string recordedReply(const std::string& amount, const std::string& what,
                                 const std::string& batch) {
  return "Recorded " + amount + " EUR for “" + what +
         "” — today, in Other.\nUndo it with `budgora undo " + batch + "` if that was a mistake.\n";
}

class Assistant : public ledgertest::Ledger {
 protected:
  // The turn id of the first POST chat/messages' stream, from the resumes or cancels after it.
  std::string pathWith(const std::string& method, const std::string& prefix) const {
    for (const auto& r : sb_->requests())
      if (r.method == method && r.path.starts_with(prefix)) return r.path;
    return "";
  }

  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string path = (home_.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "";
  }
};

inline const std::string kStatement =
    "date,description,amount\n2024-03-01,Bakery,4.20\r\n2024-03-02,Cinema,12.00\n2024-03-03,Bus,25."
    "00\n";

}  // namespace budgora::asktest
