// `expenses`: list and search the month's spending, show one expense, record,
// change and delete. The other ledger groups (income, planned items, people's
// entries, subscriptions) follow this file's shape: a flag record per command,
// validation before any request, names resolved to ids, a body built from the
// flags that were given, `show` for --json and a printer for people.
#include <fmt/format.h>

#include <ctime>
#include <thread>

#include "cmd/api.h"
#include "cmd/app.h"
#include "cmd/render.h"
#include "cmd/usage.h"
#include "httpclient/httpclient.h"
#include "ui/ui.h"

namespace budgora::cmd {

namespace {

// Turns the expense commands into requests to the service and prints the answers. Each command
// owns a record that its flags write into while the command line is parsed, and its run body then
// reads that record. Listing checks the filters, resolves account and category names to ids, picks
// a default month and fetches pages while the currency and category names load in parallel. Add
// and edit share one builder for the request body, which tells a flag that was not given from one
// given empty; delete asks first and then sends one request per id. Answers go through the app's
// show or reportMany, with a printer for the readable form.
struct expenseFilters {
  std::string month, from, to, category, owner, search, min, max, kind, importID, cursor, group,
      account;
  // The page size when --limit is not given; checkFilters accepts 1 to 200. In the text fields
  // above, empty stands for a filter that was not given.
  int limit = 50;
  bool all = false;
};

// Shared by add and edit. The fields amount, description, mine and expense are bound to flags for
// edit only, so for add they keep these initial values.
struct expenseFlags {
  std::string date, currency, category, note, label, amount, description, account;
  bool refund = false, notMine = false, mine = false, expense = false;
};

// ---- Local dates ----

std::string localToday(const char* format) {
  // The day is taken in the machine's own time zone, so shortly after local midnight an expense
  // gets the new local date even if UTC is still on the previous day.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Room for the longest format used here, "%Y-%m-%d", which needs 10 characters and the
  // terminator. If a longer format did not fit, strftime would return 0 and the result would be an
  // empty text.
  char buf[16];
  return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

// Changes ASCII letters only, whatever the locale, so "eur" becomes "EUR" and other bytes stay as
// they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// ---- The net of a listing ----

// Amounts in millionths, so the sum of decimal texts is exact; a text that is
// not a plain decimal counts as nothing, as it cannot be added.
constexpr int kScaleDigits = 6;

// Reads the sign, the whole part and six fraction digits into one integer: "12.5" gives 12, then
// the digits 5,0,0,0,0,0, so 12500000. "5." and ".5" are accepted; an empty text, a lone "." and a
// second sign are not.
std::optional<__int128> parseMillionths(std::string_view text) {
  std::string_view a = trimSpace(text);
  bool neg = a.starts_with('-');
  if (neg || a.starts_with('+')) a.remove_prefix(1);
  size_t dot = a.find('.');
  std::string_view whole = a.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? "" : a.substr(dot + 1);
  // With at most 24 whole digits the result stays below 10^30, while __int128 reaches about 1.7 *
  // 10^38. That leaves room both for the multiplications below and for adding up a very long list.
  if (whole.size() + frac.size() == 0 || whole.size() > 24) return std::nullopt;
  __int128 v = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // Always runs six times, filling missing digits with zeros, so that every value has the same
  // scale and can be added directly.
  for (int i = 0; i < kScaleDigits; ++i) {
    char c = size_t(i) < frac.size() ? frac[size_t(i)] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // Digits after the sixth are checked but dropped, not rounded: "0.1234567" gives 123456, while
  // "0.123456x" is refused.
  for (size_t i = kScaleDigits; i < frac.size(); ++i)
    if (frac[i] < '0' || frac[i] > '9') return std::nullopt;
  return neg ? -v : v;
}

// Two decimals, half away from zero.
std::string twoDecimals(__int128 millionths) {
  // Works on the absolute value so that adding half a cent rounds both signs away from zero:
  // -1235000 becomes 1235000, plus 5000 is 1240000, which is 124 cents and prints as "-1.24".
  bool neg = millionths < 0;
  __int128 m = neg ? -millionths : millionths;
  __int128 cents = (m + 5000) / 10000;
  std::string digits;
  // Builds the whole part from its last digit to its first. The test for empty digits makes the
  // loop run once for zero, so 5 cents print as "0.05" and not ".05".
  for (__int128 w = cents / 100; w > 0 || digits.empty(); w /= 10)
    digits.insert(digits.begin(), char('0' + int(w % 10)));
  // The sign depends on the rounded cents, so -4000 millionths print as "0.00" and not "-0.00".
  return fmt::format("{}{}.{:02d}", neg && cents != 0 ? "-" : "", digits, int(cents % 100));
}

// Refunds are subtracted, so an expense of 20.00 and a refund of 5.00 give "15.00". Rounding
// happens once, on the final sum; rounding each amount first could shift the total by cents.
std::string netOf(const jsonx::Array& items) {
  __int128 net = 0;
  for (const jsonx::Value& it : items) {
    auto v = parseMillionths(jsonx::Str(it, "amount"));
    if (!v) continue;
    net += jsonx::Str(it, "kind") == "refund" ? -*v : *v;
  }
  return twoDecimals(net);
}

// ---- Flags ----

void bindFilters(Command& c, expenseFilters& f) {
  // Both `expenses` and `expenses list` bind these flags, each to a record of its own. The flags
  // keep pointers to the fields of f, which parsing writes through, so f must live as long as the
  // command.
  c.flag(f.month, "month", "a month, YYYY-MM (default: this month unless --from/--to/--search)");
  c.flag(f.from, "from", "from this date, YYYY-MM-DD");
  c.flag(f.to, "to", "up to this date, YYYY-MM-DD");
  c.flag(f.category, "category", "only this category (name or id)");
  c.flag(f.owner, "owner", "mine (default), other (\"Not mine\") or all");
  c.flag(f.search, "search", "text in the description or note").shorthand('s');
  c.flag(f.min, "min", "at least this amount (main currency)");
  c.flag(f.max, "max", "at most this amount (main currency)");
  c.flag(f.kind, "kind", "expense or refund");
  c.flag(f.importID, "import", "only expenses written by this statement import");
  c.flag(f.group, "group", "only living or business categories");
  c.flag(f.account, "account", "only this account (name, id or last 4)");
  c.flag(f.limit, "limit", "how many per page, 1-200");
  c.flag(f.cursor, "cursor", "continue from a previous page's next_cursor");
  c.flag(f.all, "all", "follow every page and return all matches");
}

// Declares the flags common to add and edit, with help texts that differ where the meaning does:
// without --date, add uses today and edit leaves the date alone.
void bindExpenseFlags(Command& c, expenseFlags& f, bool edit) {
  c.flag(f.date, "date",
         edit ? "new date, YYYY-MM-DD" : "date it happened, YYYY-MM-DD (default: today)");
  c.flag(f.currency, "currency",
         edit ? "currency of --amount (default: your main currency; converted at that day's rate)"
              : "currency of the amount (default: your main currency; converted at that day's "
                "rate)");
  c.flag(f.category, "category",
         edit ? "move it to this category (name or id)" : "category name or id (default: Other)");
  c.flag(f.note, "note", "a note");
  c.flag(f.refund, "refund", "money back (subtracted from totals)");
  c.flag(f.notMine, "not-mine", "someone else's expense (left out of totals)");
  c.flag(f.label, "label", "whose it is, for a \"Not mine\" expense");
  c.flag(f.account, "account",
         edit ? "the account or card it was paid from (name, id or last 4; \"none\" clears it)"
              : "the account or card it was paid from (name, id or last 4)");
  // For add, the amount and description are positional arguments. expenseBody asks about the four
  // flags below only when edit is true, so keep its guards in step with this split.
  if (!edit) return;
  c.flag(f.amount, "amount", "new amount");
  c.flag(f.description, "description", "new description");
  c.flag(f.mine, "mine", "mark it as yours again");
  c.flag(f.expense, "expense", "mark a refund as an ordinary expense again");
}

// ---- Listing ----

Result<> checkFilters(const Command& c, const expenseFilters& f) {
  // The first rule that fails is the one reported. Empty texts pass the checks below, so `--month
  // ""` acts like no --month at all.
  if (f.limit < 1 || f.limit > 200) return fail(usagef(c, "--limit must be 1-200"));
  if (!f.month.empty() && !isMonth(f.month)) return fail(usagef(c, "--month must be YYYY-MM"));
  if ((!f.from.empty() && !isDate(f.from)) || (!f.to.empty() && !isDate(f.to)))
    return fail(usagef(c, "--from and --to must be YYYY-MM-DD"));
  if (!f.owner.empty() && f.owner != "mine" && f.owner != "other" && f.owner != "all")
    return fail(usagef(c, "--owner must be mine, other or all"));
  if (!f.kind.empty() && f.kind != "expense" && f.kind != "refund")
    return fail(usagef(c, "--kind must be expense or refund"));
  if (!f.group.empty()) return oneOfFlag(c, "group", f.group, {"living", "business"});
  return {};
}

Result<> listExpenses(const Context& ctx, app& a, const Command& c, const expenseFilters& f) {
  if (auto ok = checkFilters(c, f); !ok) return ok;
  std::string accountID, categoryID;
  // Names are turned into ids only after the filters have passed, and a name that cannot be
  // resolved ends the command before the list is requested.
  if (!f.account.empty()) {
    auto id = a.accountID(ctx, c, f.account);
    if (!id) return fail(id.error());
    accountID = std::move(*id);
  }
  if (!f.category.empty()) {
    auto id = a.categoryID(ctx, c, f.category);
    if (!id) return fail(id.error());
    categoryID = std::move(*id);
  }
  // The current month applies only when no month, date range, search or import narrows the list.
  // On a day in March 2026 plain `expenses` asks for 2026-03, while `--search tea` covers every
  // month. An explicit --month is kept beside the other filters.
  std::string month = f.month;
  if (month.empty() && f.from.empty() && f.to.empty() && f.search.empty() && f.importID.empty())
    month = localToday("%Y-%m");
  const std::string path =
      "expenses" + query({"month",      month,      "from",      f.from,  "to",        f.to,
                          "categoryId", categoryID, "owner",     f.owner, "q",         f.search,
                          "minAmount",  f.min,      "maxAmount", f.max,   "kind",      f.kind,
                          "importId",   f.importID, "group",     f.group, "accountId", accountID});

  ui::Spinner s = a.spin("Loading expenses");
  // The names and the currency the table needs load beside the list, not after it.
  std::string currency;
  Result<jsonx::Value> doc;
  Result<jsonText> text;
  {
    // The result is dropped because a failure to load categories must not fail the listing; the
    // table asks for them again through categoryByID. Both threads use locals by reference and are
    // joined at the end of this block, which is why currency may be read after it.
    std::jthread cats([&] { (void)a.categories(ctx); });
    std::jthread cur([&] { currency = a.mainCurrency(ctx); });
    if (a.json && f.all)
      text = a.allPagesJSON(ctx, path);
    else
      doc = a.page(ctx, path, f.limit, f.all, f.cursor);
  }
  // Stopped before anything is written, so that the spinner does not mix with an error or with the
  // table.
  s.Stop();
  // Only one of text and doc was assigned above. The other is still default built and must test as
  // a success for the command to go on.
  if (!text) return fail(text.error());
  if (a.json && f.all) return a.emitText(*text);
  if (!doc) return fail(doc.error());

  return a.show(*doc, [&] {
    const jsonx::Array& items = jsonx::List(*doc, "items");
    if (items.empty()) {
      a.info("No expenses match.");
      return;
    }
    a.expenseTable(items, currency, a.categoryByID(ctx));
    // The count and the net cover only the items in doc, so without --all they describe one page
    // and not every match.
    a.moreLine(*doc,
               fmt::format("{} expenses · net {}", items.size(), money(netOf(items), currency)));
  });
}

// ---- One expense ----

std::string categoryCell(const ui::Term& t, const std::map<std::string, jsonx::Value>& cats,
                         const std::string& id) {
  // An id that is not in the map, or a category whose cleaned name is empty, shows as a dash, so
  // the cell is never blank.
  auto it = cats.find(id);
  if (it == cats.end()) return "—";
  std::string name = clean(jsonx::Str(it->second, "name"));
  if (name.empty()) return "—";
  return dot(t, jsonx::Str(it->second, "colorKey")) + name;
}

// Collects label and value pairs first and prints them at the end in one loop, so all rows get the
// same alignment. Optional rows appear only when their field has something to say.
void printExpense(const Context& ctx, const app& a, const jsonx::Value& e) {
  const std::string currency = a.mainCurrency(ctx);
  const auto cats = a.categoryByID(ctx);
  const ui::Term& t = a.out;
  std::vector<std::pair<std::string, std::string>> rows;
  auto row = [&](std::string label, std::string value) {
    rows.emplace_back(std::move(label), std::move(value));
  };
  row("Description", clean(jsonx::Str(e, "description")));
  row("Date", jsonx::Str(e, "occurredOn"));
  row("Amount", amountCell(t, e, currency));
  const std::string original = jsonx::Str(e, "originalCurrency");
  // Shown only for an expense made in another currency: with USD as the main currency, one of 40
  // EUR gets this row with its rate, and one in USD does not.
  if (!original.empty() && original != currency)
    row("Original",
        money(jsonx::Str(e, "originalAmount"), original) + " at " + jsonx::Str(e, "fxRate"));
  std::string category = categoryCell(t, cats, jsonx::Str(e, "categoryId"));
  auto cat = cats.find(jsonx::Str(e, "categoryId"));
  if (cat != cats.end() && jsonx::Str(cat->second, "group") == "business")
    category += " (business)";
  row("Category", category);
  // If no name is found for the account, its id is shown, so the row still tells which account was
  // used.
  if (const std::string account = jsonx::Str(e, "accountId"); !account.empty()) {
    std::string name = clean(a.accountName(ctx, account));
    row("Account", name.empty() ? clean(account) : name);
  }
  if (jsonx::Str(e, "kind") == "refund") row("Kind", "refund");
  // The row stands for the owner, not the label: an expense of someone else without a label still
  // gets it, with "yes" as the value.
  if (jsonx::Str(e, "owner") == "other") {
    std::string label = clean(jsonx::Str(e, "otherLabel"));
    row("Not mine", trimSpace(label).empty() ? "yes" : label);
  }
  if (const std::string note = jsonx::Str(e, "note"); !note.empty()) row("Note", clean(note));
  if (const std::string card = jsonx::Str(e, "cardLast4"); !card.empty())
    row("Card", "••" + clean(card));
  if (const std::string no = jsonx::Str(e, "installmentNo"); !no.empty())
    row("Installment", clean(no) + " of " + clean(jsonx::Str(e, "installmentTotal")));
  row("Source", clean(jsonx::Str(e, "source")));
  row("Added", clean(jsonx::Str(e, "createdAt")));
  row("ID", clean(jsonx::Str(e, "id")));
  // The longest labels, such as "Description", have 11 characters, so a width of 13 leaves two
  // spaces before the value.
  for (const auto& [label, value] : rows) t.Println(ui::Pad(t.Dim(label), 13) + value);
  t.Flush();
}

// ---- Writes ----

// The id goes into the path as one segment, so no text can reach another route.
std::string expensePath(std::string_view id) { return "expenses/" + httpclient::PathEscape(id); }

// The body of add and edit from the flags that were given; a later rule wins.
Result<jsonx::Object> expenseBody(const Context& ctx, const app& a, const Command& c,
                                  const expenseFlags& f, bool edit) {
  // Holds only what is to be sent. On edit a missing key leaves that field alone, while a null
  // clears it, so the two must not be mixed up.
  jsonx::Object body;
  auto given = [&](const char* name) { return c.changed(name); };
  // For flags where an empty text has no meaning. On edit the flag must also have been given, so
  // `edit <id> --date ""` puts no date in the body.
  auto givenText = [&](const char* name, const std::string& v) {
    return !v.empty() && (!edit || given(name));
  };
  if (givenText("date", f.date)) {
    if (!isDate(f.date)) return fail(usagef(c, "--date must be YYYY-MM-DD"));
    body.set("occurredOn", f.date);
  }
  if (givenText("currency", f.currency)) body.set("currency", upper(f.currency));
  if (givenText("category", f.category)) {
    auto id = a.categoryID(ctx, c, f.category);
    if (!id) return fail(id.error());
    body.set("categoryId", std::move(*id));
  }
  // Asks only whether the flag was given, because an empty note has a meaning here: `--note ""`
  // sends null, and leaving the flag out sends nothing.
  if (given("note")) {
    if (trimSpace(f.note).empty())
      body.set("note", nullptr);
    else
      body.set("note", f.note);
  }
  // accountRef has three outcomes: an error, an id, or success without an id. The last becomes
  // null on edit, which clears the account; on add there is nothing to clear, so the key is left
  // out.
  if (given("account")) {
    auto ref = a.accountRef(ctx, c, f.account);
    if (!ref) return fail(ref.error());
    if (*ref)
      body.set("accountId", std::move(**ref));
    else if (edit)
      body.set("accountId", nullptr);
  }
  // The value is tested as well as the presence, so `--refund=false` adds nothing to the body.
  if (given("refund") && f.refund) body.set("kind", "refund");
  // Must follow the refund rule, because the later set replaces the earlier one: with both
  // --refund and --expense the kind sent is "expense". In the same way --mine below wins over
  // --not-mine.
  if (edit && given("expense")) body.set("kind", "expense");
  if (given("not-mine") && f.notMine) body.set("owner", "other");
  if (edit && given("mine") && f.mine) {
    body.set("owner", "mine");
    body.set("otherLabel", nullptr);
  }
  // On add a label alone implies someone else's expense, so `--label Ana` works without
  // --not-mine. On edit it changes only the label and leaves the owner as the rules above set it.
  if (given("label")) {
    if (trimSpace(f.label).empty())
      body.set("otherLabel", nullptr);
    else
      body.set("otherLabel", f.label);
    if (!edit) body.set("owner", "other");
  }
  if (edit && given("amount")) body.set("amount", f.amount);
  if (edit && given("description")) body.set("description", f.description);
  return body;
}

// Reads args[0] and args[1] without a check, relying on the exactly(2) set in newExpensesAddCmd.
Result<> addExpense(const Context& ctx, app& a, const Command& c, const expenseFlags& f,
                    const std::vector<std::string>& args) {
  auto body = expenseBody(ctx, a, c, f, false);
  if (!body) return fail(body.error());
  std::string_view amount = args[0];
  // Accepts "$12.50" as "12.50". Only one leading sign is removed, and it does not choose a
  // currency; that comes from --currency.
  if (amount.starts_with('$')) amount.remove_prefix(1);
  body->set("amount", amount);
  body->set("description", args[1]);
  // Filled in last and only if --date did not set it, so a given date is kept.
  if (!body->contains("occurredOn")) body->set("occurredOn", localToday("%Y-%m-%d"));

  auto v = a.load(ctx, "Recording", "POST", "expenses", std::move(*body));
  if (!v) return fail(v.error());
  return a.show(*v, [&] {
    const jsonx::Value& e = jsonx::Get(*v, "expense");
    const std::string id = jsonx::Str(e, "id");
    const std::string undo = undoHint(*v);
    a.done(
        fmt::format("Recorded {} · {} on {}", money(jsonx::Str(e, "amount"), a.mainCurrency(ctx)),
                    clean(jsonx::Str(e, "description")), clean(jsonx::Str(e, "occurredOn"))),
        undo.empty() ? "id " + id : "id " + id + " · " + undo);
  });
}

// Sends only the fields that expenseBody collected, so fields that were not named are not part of
// the request.
Result<> editExpense(const Context& ctx, app& a, const Command& c, const expenseFlags& f,
                     const std::string& id) {
  auto body = expenseBody(ctx, a, c, f, true);
  if (!body) return fail(body.error());
  // Stops before the PATCH when there is nothing to send. This also catches flags that were given
  // but add nothing, such as `--refund=false` alone.
  if (body->empty()) return fail(usagef(c, "nothing to change; pass at least one flag"));

  auto v = a.load(ctx, "Saving", "PATCH", expensePath(id), std::move(*body));
  if (!v) return fail(v.error());
  return a.show(*v, [&] {
    const jsonx::Value& e = jsonx::Get(*v, "expense");
    a.done(fmt::format("Saved {} · {}", clean(jsonx::Str(e, "description")),
                       money(jsonx::Str(e, "amount"), a.mainCurrency(ctx))),
           undoHint(*v));
  });
}

// The confirmation comes before the first request, so a refusal deletes nothing. After that each
// id has a request of its own, and one can fail while others succeed.
Result<> deleteExpenses(const Context& ctx, app& a, const Command& c, bool yes,
                        const std::vector<std::string>& ids) {
  if (auto ok = a.confirm(c, yes, fmt::format("Delete {} expense(s)?", ids.size())); !ok) return ok;
  // Each job picks its id by its own index and uses the context handed to it, jc, rather than the
  // outer ctx.
  auto outs = a.parallel(ctx, "Deleting", int(ids.size()), [&](const Context& jc, int i) {
    return a.fetch(jc, "DELETE", expensePath(ids[size_t(i)]));
  });
  return a.reportMany(ids, outs, "deleted", [](const std::string& id, const jsonx::Value& v) {
    const std::string undo = undoHint(v);
    return undo.empty() ? "Deleted " + id : "Deleted " + id + " · " + undo;
  });
}

// ---- Commands ----

constexpr const char* kGroupLong =
    "Expenses. With no subcommand it lists this month's (same as `budgora expenses list`).\n"
    "\"Not mine\" expenses are left out unless --owner other|all.";

constexpr const char* kGroupExample =
    "  budgora expenses\n"
    "  budgora expenses list --month 2026-10 --category Groceries --all --json\n"
    "  budgora expenses list --group business --account Visa\n"
    "  budgora expenses add 12.50 \"Coffee\" --category \"Eating out\"\n"
    "  budgora expenses add 40 \"Museum tickets\" --currency EUR --date 2026-11-02\n"
    "  budgora expenses edit 3f2c9a1e --amount 14 --note \"with cake\"\n"
    "  budgora expenses delete 3f2c9a1e 8b7d6c5a --yes";

constexpr const char* kAddLong =
    "Record an expense. The amount is in --currency (default your main currency) and is\n"
    "converted at the rate of its date. Without --category it goes to Other. The write is one\n"
    "change batch: `budgora undo <batch_id>` reverts it.";

constexpr const char* kAddExample =
    "  budgora expenses add 12.50 \"Coffee\" --category \"Eating out\"\n"
    "  budgora expenses add 30 \"Dinner\" --not-mine --label Ana";

// The second example clears the note: expenseBody turns the empty text into null.
constexpr const char* kEditExample =
    "  budgora expenses edit 3f2c9a1e --amount 14 --category Groceries\n"
    "  budgora expenses edit 3f2c9a1e --note \"\"";

// The run body keeps a reference to f, so the record is owned by the command and not by this
// function, whose locals are gone when the body runs.
std::unique_ptr<Command> newExpensesListCmd() {
  auto c = Command::make("list", "List and search expenses (newest first)");
  auto& f = c->own<expenseFilters>();
  bindFilters(*c, f);
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return listExpenses(ctx, a, cmd, f);
  }));
  return c;
}

// Takes no flags of its own, so it needs no record; exactly(1) is what makes args[0] valid.
std::unique_ptr<Command> newExpensesGetCmd() {
  auto c = Command::make("get <id>", "Show one expense in full");
  c->args(exactly(1));
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string> args) -> Result<> {
    auto v = a.load(ctx, "Loading", "GET", expensePath(args[0]));
    if (!v) return fail(v.error());
    return a.show(*v, [&] { printExpense(ctx, a, jsonx::Get(*v, "expense")); });
  }));
  return c;
}

std::unique_ptr<Command> newExpensesAddCmd() {
  auto c = Command::make("add <amount> <description>", "Record an expense");
  c->longHelp(kAddLong).example(kAddExample);
  auto& f = c->own<expenseFlags>();
  bindExpenseFlags(*c, f, false);
  c->args(exactly(2));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return addExpense(ctx, a, cmd, f, args);
  }));
  return c;
}

// Binds with edit set to true, which adds the four flags that only make sense for an existing
// expense. exactly(1) guarantees the args[0] passed on as the id.
std::unique_ptr<Command> newExpensesEditCmd() {
  auto c = Command::make("edit <id>", "Change an expense (only the fields you pass)");
  c->example(kEditExample);
  auto& f = c->own<expenseFlags>();
  bindExpenseFlags(*c, f, true);
  c->args(exactly(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return editExpense(ctx, a, cmd, f, args[0]);
  }));
  return c;
}

// Starts with yes as false, so confirm is told to skip the question only when --yes or -y was
// given. atLeast(1) keeps an empty list of ids from reaching deleteExpenses.
std::unique_ptr<Command> newExpensesDeleteCmd() {
  auto c = Command::make("delete <id>...", "Delete one or more expenses (each can be undone)");
  c->aliases({"rm"});
  auto& yes = c->own<bool>(false);
  c->flag(yes, "yes", "do not ask for confirmation").shorthand('y');
  c->args(atLeast(1));
  c->run(run([&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return deleteExpenses(ctx, a, cmd, yes, args);
  }));
  return c;
}

}  // namespace

// Prints one row per expense. With colour on, the description is limited to 38 and the id to its
// first 8 characters to keep rows short; with colour off both are given in full, so that other
// programs get complete values.
void app::expenseTable(const jsonx::Array& items, std::string_view currency,
                       const std::map<std::string, jsonx::Value>& cats) const {
  const ui::Term& t = out;
  // The 3 counts columns from zero and means AMOUNT; change it together with the order of the
  // headers and of the cells pushed below.
  table tb{
      .headers = {"DATE", "DESCRIPTION", "CATEGORY", "AMOUNT", "ID"}, .rows = {}, .right = {3}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& e : items) {
    std::string description =
        t.Color ? one(jsonx::Str(e, "description"), 38) : clean(jsonx::Str(e, "description"));
    if (jsonx::Str(e, "owner") == "other") {
      std::string label = clean(jsonx::Str(e, "otherLabel"));
      if (trimSpace(label).empty()) label = "someone else";
      description += t.Dim(" (not mine: " + label + ")");
    }
    std::string amount = amountCell(t, e, currency);
    const std::string original = jsonx::Str(e, "originalCurrency");
    // Puts the original amount before the converted one, as in "40 EUR → 43", only when the
    // currencies differ.
    if (!original.empty() && original != currency)
      amount = t.Dim(money(jsonx::Str(e, "originalAmount"), original) + " → ") + amount;
    std::string id = clean(jsonx::Str(e, "id"));
    if (t.Color && id.size() > 8) id = t.Dim(id.substr(0, 8));
    tb.rows.push_back({clean(jsonx::Str(e, "occurredOn")), std::move(description),
                       categoryCell(t, cats, jsonx::Str(e, "categoryId")), std::move(amount),
                       std::move(id)});
  }
  tb.print(*stdOut, t);
  stdOut->flush();
}

// Serves as a listing itself and as the parent of the other commands. For `expenses --month
// 2026-10 list`, the search for the command must know that --month takes a value to skip it and
// find "list", which then parses the flag into its own record. So both need the same filters.
std::unique_ptr<Command> newExpensesCmd() {
  auto c = Command::make("expenses", "List, search, add, edit and delete expenses");
  c->aliases({"expense", "ex"}).longHelp(kGroupLong).example(kGroupExample);
  auto& f = c->own<expenseFilters>();
  bindFilters(*c, f);
  // With subcommands present, executeTree runs this check on leftover words before it parses
  // flags, so a mistyped subcommand is reported as such and not as a bad flag.
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return listExpenses(ctx, a, cmd, f);
  }));
  c->add(newExpensesListCmd());
  c->add(newExpensesGetCmd());
  c->add(newExpensesAddCmd());
  c->add(newExpensesEditCmd());
  c->add(newExpensesDeleteCmd());
  return c;
}

}  // namespace budgora::cmd
