// Changing one line of an import: each flag checked in its turn, and what
// the line becomes inferred from what it is now where the flags leave it open.
#include <fmt/format.h>

#include <algorithm>

#include "cmd/imports/imports.h"
#include "output/output.h"

namespace budgora::cmd::imports {
namespace {

const std::vector<std::string> kActions = {"add", "match", "skip", "look"};
const std::vector<std::string> kRecordAs = {"expense", "income", "repayment", "lent",
                                            "not-recorded"};

// The match is exact, so "Skip" is not accepted for "skip".
bool oneOf(const std::vector<std::string>& choices, std::string_view v) {
  return std::ranges::find(choices, v) != choices.end();
}

// Folds ASCII letters only and leaves other bytes alone: "3F2A" becomes "3f2a". It serves to
// compare line ids.
std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace

const std::vector<std::string>& incomeKinds() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> kKinds = {"dividends", "salary", "services",
                                                  "interest",  "rent",   "other"};
  return kKinds;
}

void bindLine(Command& c, lineFlags& f) {
  c.flag(f.as, "as", "expense, income, repayment, lent or not-recorded");
  c.flag(f.incomeKind, "income-kind",
         fmt::format("for income: {}", fmt::join(incomeKinds(), ", ")));
  c.flag(f.person, "person", "for a repayment: who paid you back; for lent: who it went to");
  c.flag(f.action, "action", "add, match, skip or look");
  c.flag(f.category, "category", "category name or id");
  c.flag(f.owner, "owner", "mine or other");
  c.flag(f.amount, "amount", "the amount in your main currency");
}

Result<jsonx::Value> lineSource::get(const Context& ctx) {
  // One command may ask twice, for the action and for the person; the second time is answered from
  // here without a request.
  if (line_) return *line_;
  jsonx::Value doc = TRY(a_.fetch(ctx, "GET", route_));
  for (const jsonx::Value& l : jsonx::List(doc, "lines"))
    if (folded(jsonx::Str(l, "id")) == folded(lineId_)) return *(line_ = l);
  return fail(output::failure(output::Exit::Failed, "no line " + lineId_ + " in that import",
                              "see `budgora imports show " + importId_ + "`"));
}

Result<jsonx::Object> lineChange(const Context& ctx, const app& a, const Command& c,
                                 const lineFlags& f, lineSource& line) {
  jsonx::Object body;
  // changed() tells a flag that was given from one left at its empty default, so an empty --action
  // is refused rather than ignored.
  const bool actionGiven = c.changed("action");
  if (actionGiven) {
    if (!oneOf(kActions, f.action))
      return fail(usagef(c, "--action must be add, match, skip or look"));
    body.set("action", f.action);
  }
  if (c.changed("as")) {
    TRY(oneOfFlag(c, "as", f.as, kRecordAs));
    if (f.as == "not-recorded") {
      // The two flags would contradict each other, for example --as not-recorded with --action
      // add, so this is refused instead of letting one win.
      if (actionGiven && f.action != "skip")
        return fail(usagef(c, "--as not-recorded is --action skip"));
      body.set("action", "skip");
    } else {
      body.set("recordAs", f.as);
      // An explicit --action is kept as given, and the line need not be fetched to infer one.
      if (!actionGiven) {
        const jsonx::Value current = TRY(line.get(ctx));
        const std::string now = jsonx::Str(current, "action");
        std::string was = jsonx::Str(current, "recordAs");
        // A line with no record type counts as an expense, as it does in lineType.
        if (was.empty()) was = "expense";
        // A skipped or undecided line has to become `add`, or its new type would have no effect. A
        // match survives only if the type stays the same: --as expense on a matched expense keeps
        // it, while --as income turns it into an add. A line already set to add needs no change.
        if (now == "skip" || now == "look" || (now == "match" && was != f.as))
          body.set("action", "add");
      }
    }
  }
  if (c.changed("income-kind")) {
    TRY(oneOfFlag(c, "income-kind", f.incomeKind, incomeKinds()));
    body.set("incomeKind", f.incomeKind);
  }
  // A blank --person sends null, which clears the label, and does not count as naming someone in
  // the check below.
  const bool personGiven = c.changed("person") && !trimSpace(f.person).empty();
  if (c.changed("person"))
    body.set("personLabel", personGiven ? jsonx::Value(f.person) : jsonx::Value());
  // A person is needed only for a line that will be recorded: a lent line
  // that is skipped at once records nothing, and is sent without a look.
  const bool recorded = !actionGiven || f.action == "add";
  if (c.changed("as") && (f.as == "repayment" || f.as == "lent") && !personGiven && recorded) {
    // No person was named, but the line may already have one from before, and then that is enough.
    const jsonx::Value current = TRY(line.get(ctx));
    if (jsonx::Str(current, "personLabel").empty())
      return fail(usagef(c, "{}",
                         f.as == "lent" ? "--as lent needs --person (who the money went to)"
                                        : "--as repayment needs --person (who paid you back)"));
  }
  if (!f.category.empty()) body.set("categoryId", TRY(a.categoryID(ctx, c, f.category)));
  if (c.changed("owner")) {
    if (f.owner != "mine" && f.owner != "other")
      return fail(usagef(c, "--owner must be mine or other"));
    body.set("owner", f.owner);
  }
  if (c.changed("amount")) body.set("amount", amountArg(f.amount));
  // Reached with an empty body when no flag asked for a change, so no empty PATCH is sent.
  if (body.empty()) return fail(usagef(c, "nothing to change; pass at least one flag"));
  return body;
}

std::string lineType(const jsonx::Value& line) {
  // Tested first because a skipped line records nothing, whatever record type it still carries.
  if (jsonx::Str(line, "action") == "skip") return "not recorded";
  const std::string as = jsonx::Str(line, "recordAs");
  if (as == "income") {
    std::string kind = jsonx::Str(line, "incomeKind");
    if (trimSpace(kind).empty()) kind = "other";
    return "income (" + kind + ")";
  }
  if (as == "repayment") return "repayment (" + ui::Clean(jsonx::Str(line, "personLabel")) + ")";
  if (as == "lent") return "lent (" + ui::Clean(jsonx::Str(line, "personLabel")) + ")";
  // An empty record type, or one not named above, reads as an expense.
  return "expense";
}

}  // namespace budgora::cmd::imports
