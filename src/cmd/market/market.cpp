// `market` (search and quote), `fx` and `networth`: the market data the
// service values assets with, exchange rates, and net worth with available
// wealth month by month. The service computes every figure.
#include <fmt/format.h>

#include "cmd/market/market.h"
#include "core/text.h"
#include "format/dates.h"

namespace budgora::cmd {

namespace {

using namespace market;
using kit::need;

// The man page joins these lines into one paragraph and sets the words in backticks in bold, so a
// blank line would start a new paragraph there.
constexpr const char* kMarketLong =
    "The market data your assets are valued with. `search` finds a symbol by name or symbol (a\n"
    "bare Brazilian ticker such as PETR4 finds PETR4.BR, a bare crypto code such as BTC finds\n"
    "BTC:USD); `quote` shows the latest price and the day it is from (some prices of the\n"
    "Brazilian exchange B3 are a few days old). Some holdings are not in the market data (B3\n"
    "ETFs such as BOVA11): add them as assets with a value instead of a symbol.";

constexpr const char* kNetWorthLong =
    "Net worth and available wealth now and month by month, in your main currency, each month\n"
    "at its end (today for this month). Net worth = the accounts' net (every balance - card\n"
    "debt) + every active asset (not sold, not archived). Available wealth = the accounts' net\n"
    "+ only the assets that count as available wealth (what you could sell).";

std::unique_ptr<Command> searchCmd() {
  auto c = Command::make("search <text>", "Find symbols by name or symbol (up to 20)");
  c->args(atLeast(1));
  c->run(run([](const Context& ctx, app& a, Command& cmd,
                std::vector<std::string> args) -> Result<> {
    // TRY returns the usage error from here, so a text that is empty or too long sends no request.
    const std::string text = TRY(searchText(cmd, args));
    // The text is captured for the printer as well, which names it when nothing was found.
    return kit::showItem(ctx, a, "Searching", "market/search" + query({"q", text}), "", need::none,
                         [text](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
                           printSearch(s, v, text);
                         });
  }));
  return c;
}

std::unique_ptr<Command> quoteCmd() {
  auto c = Command::make("quote <symbol>...", "The latest price of up to 20 symbols");
  c->aliases({"quotes", "price"});
  c->args(atLeast(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Arguments may be separate words or comma lists; both come back as one flat list in upper
        // case, the form missingSymbols() compares with.
        const std::vector<std::string> symbols = TRY(quoteSymbols(cmd, args));
        const std::string joined = fmt::format("{}", fmt::join(symbols, ","));
        // Loads the answer itself instead of using kit::showItem, because the answer has to be
        // compared with the asked symbols before it is shown. All symbols go in one request,
        // joined with commas.
        jsonx::Value v =
            TRY(a.load(ctx, "Loading prices", "GET", "market/quotes" + query({"symbols", joined})));
        // A symbol without a price is a warning and not a failure: the prices that were found are
        // still shown. If none was found, printQuotes() prints nothing and the warning explains
        // why.
        if (auto missing = missingSymbols(symbols, v); !missing.empty())
          a.warn("no price for {} (find the exact symbol with `budgora market search`)",
                 clean(fmt::format("{}", fmt::join(missing, ", "))));
        return a.show(v, [&] { printQuotes(kit::screen(a), v); });
      }));
  return c;
}

std::unique_ptr<Command> marketCmd() {
  auto c = Command::make(
      "market",
      "Find a market symbol and see its latest price (stocks, ETFs, REITs/FIIs, funds, crypto)");
  c->longHelp(kMarketLong);
  c->example(
      "  budgora market search apple\n"
      "  budgora market search PETR4\n"
      "  budgora market quote AAPL PETR4.BR BTC:USD");
  c->add(searchCmd());
  c->add(quoteCmd());
  return c;
}

// Shows one rate as a single line. Leaving out the second currency means the user's main currency,
// which then has to be looked up for the output.
std::unique_ptr<Command> fxCmd() {
  auto c = Command::make("fx <from> [to]",
                         "Exchange rate between two currencies (to: your main currency)");
  c->example("  budgora fx USD\n  budgora fx USD BRL --date 2026-11-02");
  // The string belongs to the command, since both the flag and the run callback keep a reference
  // to it after this function has returned.
  auto& date = c->own<std::string>();
  c->flag(date, "date", "the day, YYYY-MM-DD (default: today)");
  c->args(between(1, 2));
  c->run(run([&date](const Context& ctx, app& a, Command& cmd,
                     std::vector<std::string> args) -> Result<> {
    // An empty string means that --date was not given, so only a value that is there is checked.
    if (!date.empty() && !isDate(date)) return fail(usagef(cmd, "--date must be YYYY-MM-DD"));
    // Lets currencies be typed in lower case: "usd" is sent and printed as "USD".
    const std::string from = asciiUpper(args[0]);
    const std::string to = args.size() > 1 ? asciiUpper(args[1]) : "";
    const std::string path = "fx" + query({"from", from, "to", to, "date", date});
    // The main currency is asked for only when `to` is empty, as the output line needs it only
    // then.
    return kit::showItem(
        ctx, a, "Looking up the rate", path, "", to.empty() ? need::currency : need::none,
        [from, to](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l) {
          // The rate is printed as the text the service sent, without a conversion through
          // floating point. The target is the currency typed or, without one, the main currency
          // from the lookups.
          s.out().Println(clean(fmt::format("1 {} = {} {} ({}, {})", from, jsonx::Str(v, "rate"),
                                            firstNonEmpty({to, l.currency}), jsonx::Str(v, "date"),
                                            jsonx::Str(v, "source"))));
          s.flush();
        });
  }));
  return c;
}

std::unique_ptr<Command> netWorthCmd() {
  auto c = Command::make("networth", "Net worth and available wealth now and month by month");
  c->aliases({"net-worth"});
  c->longHelp(kNetWorthLong);
  c->example("  budgora networth\n  budgora networth --months 24 --json");
  // Owned by the command for the same reason as the date of `fx`: the callback reads it long after
  // this function is done.
  auto& months = c->own<int>();
  // The number of months when --months is left out.
  months = 12;
  c->flag(months, "months", "how many months, 1-36");
  c->args(noArgs());
  c->run(run(
      [&months](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
        // Checked before the request is built, so a number out of range ends as a usage error
        // without a call to the service.
        if (months < 1 || months > 36) return fail(usagef(cmd, "--months must be 1-36"));
        return kit::showItem(ctx, a, "Loading", "net-worth?months=" + std::to_string(months), "",
                             need::none,
                             [](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
                               printNetWorth(s, v);
                             });
      }));
  return c;
}

}  // namespace

// The builders above are local to this file; these three functions are how the rest of the program
// gets the commands.
std::unique_ptr<Command> newMarketCmd() { return marketCmd(); }
std::unique_ptr<Command> newFxCmd() { return fxCmd(); }
std::unique_ptr<Command> newNetWorthCmd() { return netWorthCmd(); }

}  // namespace budgora::cmd
