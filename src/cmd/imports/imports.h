// The imports group's pieces: the change of one line (its checks and the
// inference of its action), and the pure printers.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::imports {

inline const kit::resource kImports{.noun = "import", .path = "imports", .item = "import"};

// The income kinds, in the order help texts name them.
const std::vector<std::string>& incomeKinds();

struct lineFlags {
  std::string as, incomeKind, person, action, category, owner, amount;
};
void bindLine(Command& c, lineFlags& f);

// The line of the import with this id (without regard to case), fetched at
// most once per command: "no line X in that import" (exit 1) when none.
class lineSource {
 public:
  lineSource(const app& a, std::string importRoute, std::string importId, std::string lineId)
      : a_(a),
        route_(std::move(importRoute)),
        importId_(std::move(importId)),
        lineId_(std::move(lineId)) {}
  Result<jsonx::Value> get(const Context& ctx);

 private:
  const app& a_;
  std::string route_, importId_, lineId_;
  std::optional<jsonx::Value> line_;
};

// The body of `imports line`, in the order of its checks; the line is asked
// for only when a check needs it.
Result<jsonx::Object> lineChange(const Context& ctx, const app& a, const Command& c,
                                 const lineFlags& f, lineSource& line);

// The TYPE of a line: "not recorded", "income (salary)", "repayment (Ana)",
// "lent (Bob)" or "expense".
std::string lineType(const jsonx::Value& line);

void printList(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);
void printImport(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// "Saved line 3: income (dividends) · add".
void printLineSaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// "Saved: bill.csv is for Visa".
void printAccountSaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::imports
