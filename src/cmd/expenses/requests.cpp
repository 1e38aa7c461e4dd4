/*
 * Turns the flags of the expense commands into request data. For the listing, bindFilters ties
 * flags to a filters record, checkFilters validates it and listPath writes it as a query. For add
 * and edit, the field table maps each flag to a body key and a rule, with two custom rules for
 * ownership. netOf works the other way, on the items of an answer, to give the printer its total.
 */
#include "cmd/expenses/expenses.h"

namespace budgora::cmd::expenses {

// The choices given here for owner, kind and group are repeated in checkFilters, so a new value
// has to be added in both places.
void bindFilters(Command& c, filters& f) {
  kit::bindPeriod(c, f);
  c.flag(f.category, "category", "only this category (name or id)");
  c.flag(f.owner, "owner", "mine (default), other (\"Not mine\") or all")
      .choices({"mine", "other", "all"});
  c.flag(f.search, "search", "text in the description or note").shorthand('s');
  c.flag(f.min, "min", "at least this amount (main currency)");
  c.flag(f.max, "max", "at most this amount (main currency)");
  c.flag(f.kind, "kind", "expense or refund").choices({"expense", "refund"});
  c.flag(f.importID, "import", "only expenses written by this statement import");
  c.flag(f.group, "group", "only living or business categories").choices({"living", "business"});
  c.flag(f.account, "account", "only this account (name, id or last 4)");
  kit::bindPage(c, f.page);
}

namespace {

// Marking it as yours again also forgets whose it was.
void mineAgain(kit::body& b, std::string_view flag, std::string_view, const std::string&, bool on) {
  // All three conditions matter: `--mine=false` counts as given but is not on, and must change
  // nothing. The label is set to null rather than left out, because a key missing from an edit
  // means the field is not being changed.
  if (b.edit() && b.given(flag) && on) b.set("owner", "mine").set("otherLabel", nullptr);
}

// Naming whose it is on add makes it someone else's.
void whose(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
           bool) {
  b.nullable(flag, text, key);
  // On add a label is enough by itself: `add 30 "Dinner" --label Ana` sends owner "other" without
  // --not-mine. On edit the label changes alone and the owner stays as it was.
  if (!b.edit() && b.given(flag)) b.set("owner", "other");
}

}  // namespace

std::string addAmount(std::string_view typed) {
  // Drops one sign at most: "$12.50" becomes "12.50" and "$$5" becomes "$5". Only the local view
  // moves, so the caller's text is untouched.
  if (typed.starts_with('$')) typed.remove_prefix(1);
  return std::string(typed);
}

// Describes every flag once for both verbs. Two flags may write the same key: refund and expense
// both set kind, not-mine and mine both set owner. The amount and description rows are for edit
// alone, because add takes them as positional arguments.
const kit::table<fields>& fieldTable() {
  using kit::on;
  using kit::rule;
  // Static, so it is built on the first call and lives until the program ends. newExpensesCmd
  // keeps pointers to it in its command specs, which a local table would leave dangling.
  static const kit::table<fields> kTable = {
      {.flag = "date",
       .member = &fields::date,
       .help = "date it happened, YYYY-MM-DD (default: today)",
       .key = "occurredOn",
       .how = rule::looseDate(),
       .editHelp = "new date, YYYY-MM-DD"},
      {.flag = "currency",
       .member = &fields::currency,
       .help = "currency of the amount (default: your main currency; converted at that day's "
               "rate)",
       .key = "currency",
       .how = rule::upper(),
       .editHelp = "currency of --amount (default: your main currency; converted at that day's "
                   "rate)"},
      {.flag = "category",
       .member = &fields::category,
       .help = "category name or id (default: Other)",
       .key = "categoryId",
       .how = rule::id(nouns::category),
       .editHelp = "move it to this category (name or id)"},
      {.flag = "note",
       .member = &fields::note,
       .help = "a note",
       .key = "note",
       .how = rule::nullable()},
      {.flag = "account",
       .member = &fields::account,
       .help = "the account or card it was paid from (name, id or last 4)",
       .key = "accountId",
       .how = rule::ref(nouns::account),
       .editHelp = "the account or card it was paid from (name, id or last 4; \"none\" clears it)"},
      {.flag = "refund",
       .member = &fields::refund,
       .help = "money back (subtracted from totals)",
       .key = "kind",
       .how = rule::when("refund")},
      {.flag = "expense",
       .member = &fields::expense,
       .help = "mark a refund as an ordinary expense again",
       .key = "kind",
       .how = rule::whenGiven("expense"),
       .verbs = on::edit},
      {.flag = "not-mine",
       .member = &fields::notMine,
       .help = "someone else's expense (left out of totals)",
       .key = "owner",
       .how = rule::when("other")},
      {.flag = "mine",
       .member = &fields::mine,
       .help = "mark it as yours again",
       .key = "owner",
       .how = rule::custom(mineAgain),
       .verbs = on::edit},
      {.flag = "label",
       .member = &fields::label,
       .help = "whose it is, for a \"Not mine\" expense",
       .key = "otherLabel",
       .how = rule::custom(whose)},
      {.flag = "amount",
       .member = &fields::amount,
       .help = "new amount",
       .key = "amount",
       .how = rule::raw(),
       .verbs = on::edit},
      {.flag = "description",
       .member = &fields::description,
       .help = "new description",
       .key = "description",
       .how = rule::raw(),
       .verbs = on::edit},
  };
  return kTable;
}

Result<> checkFilters(const Command& c, const filters& f) {
  // The order of this list decides which error the user sees when several flags are wrong: the
  // limit first, then the period, owner, kind and group.
  return kit::firstFailure({
      kit::checkLimit(c, f.page.limit),
      kit::checkPeriod(c, f),
      kit::checkChoice(c, "owner", f.owner, {"mine", "other", "all"}),
      kit::checkChoice(c, "kind", f.kind, {"expense", "refund"}),
      kit::checkChoice(c, "group", f.group, {"living", "business"}),
  });
}

// Takes the ids as separate arguments because f.category and f.account hold what the user typed,
// which may be a name. The page flags are not in this query; newExpensesCmd hands them to the
// group through `.page`.
std::string listPath(const filters& f, std::string_view categoryID, std::string_view accountID) {
  // The month sent is not simply --month: the date range, the search and the import id are weighed
  // with it, so a change to any of those four can change the month in the query.
  const std::string month = kit::effectiveMonth(f.month, {f.from, f.to, f.search, f.importID});
  return "expenses" +
         query({"month",      month,      "from",      f.from,  "to",        f.to,
                "categoryId", categoryID, "owner",     f.owner, "q",         f.search,
                "minAmount",  f.min,      "maxAmount", f.max,   "kind",      f.kind,
                "importId",   f.importID, "group",     f.group, "accountId", accountID});
}

std::string netOf(const jsonx::Array& items) {
  // Adds the amounts as decimal text, since summing money in binary floating point would drift by
  // fractions of a cent. An item counts as subtracted only when its kind is exactly "refund"; a
  // missing kind is added.
  kit::decimalSum net;
  for (const jsonx::Value& it : items)
    net.add(jsonx::Str(it, "amount"), jsonx::Str(it, "kind") == "refund");
  return net.text();
}

}  // namespace budgora::cmd::expenses
