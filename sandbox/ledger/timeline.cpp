// The cash flow month by month, its averages over complete months, the money
// at hand and the runway.
#include <fmt/format.h>

#include <charconv>
#include <tuple>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/income.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/outlook.h"
#include "sandbox/ledger/subscriptions.h"

namespace budgora::sandbox {
namespace {

using flows::amount;

// A whole number from `lo` to `hi`; `fallback` when the parameter is absent or empty.
Result<int> rangeParam(const Query& q, const std::string& key, int lo, int hi, int fallback) {
  // Used for both month counts. The fallback is returned without a range check, so it must lie
  // within `lo` and `hi` itself.
  const std::string text = queryParam(q, key);
  if (text.empty()) return fallback;
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Text left over after the digits is refused, so "12x" is an error and not 12.
  if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
    return fail(fmt::format("{} must be {}-{}", key, lo, hi));
  return n;
}

Result<int> basisParam(const Query& q) {
  const std::string text = queryParam(q, "basis");
  if (text.empty()) return 3;
  if (text != "3" && text != "6") return fail("basis must be 3 or 6");
  // Works because only the one-character texts "3" and "6" get this far: '6' - '0' is 6.
  return text[0] - '0';
}

// Total first, then each kind with income in the usual order of kinds, then any other.
jsonx::Object incomeJSON(const flows::Month& m) {
  jsonx::Object o;
  o.append("total", amount(m.income));
  for (const auto& kind : incomeKinds())
    if (auto it = m.incomeByKind.find(kind); it != m.incomeByKind.end())
      o.append(kind, amount(it->second));
  // The second pass picks up kinds that incomeKinds does not list. Looking in `o` first keeps a
  // kind from appearing twice, and an empty kind gets no member of its own.
  for (const auto& [kind, minor] : m.incomeByKind)
    if (!o.find(kind) && !kind.empty()) o.append(kind, amount(minor));
  return o;
}

// Without income there is nothing to take a share of, so the member is left out rather than set to
// zero.
void appendRate(jsonx::Object& o, int64_t net, int64_t income) {
  if (income > 0) o.append("savingsRate", share(net, income));
}

// The money at hand at the end of `day`: the balances moved by what came in
// and went out between their day and that one.
struct AtHand {
  // These are references, so the holdings, the daily net and the day must outlive this object;
  // both users keep them as locals of the same function.
  const flows::Holdings& h;
  const flows::DailyNet& daily;
  const std::string& today;
  std::optional<int64_t> on(const std::string& day) const {
    if (!h.any) return std::nullopt;
    // Without a balance day the count starts from today. Past months ask for days before the
    // balance day, so between gets its two days in either order.
    return h.liquid + daily.between(h.asOf.empty() ? today : h.asOf, day);
  }
};

jsonx::Object monthJSON(const flows::Month& m, bool partial, const AtHand& atHand) {
  jsonx::Object o;
  o.append("month", m.month);
  o.append("partial", partial);
  o.append("income", incomeJSON(m));
  o.append("living", amount(m.living));
  o.append("business", amount(m.business));
  o.append("net", amount(m.net()));
  appendRate(o, m.net(), m.income);
  // Days are YYYY-MM-DD texts, so the smaller text is the earlier day. With today 2024-05-10,
  // April ends on 2024-04-30 and May on 2024-05-10.
  const std::string end = std::min(flows::lastDay(m.month), atHand.today);
  const bool future = m.month > atHand.today.substr(0, 7);
  auto liquid = future ? std::nullopt : atHand.on(end);
  // The member is present in every month, as null for a month still to come or when there are no
  // holdings to start from.
  o.append("liquidEnd", liquid ? jsonx::Value(amount(*liquid)) : jsonx::Value());
  return o;
}

Reply timeline(Call& c) {
  auto ask = timelineAsk(c.query, calendar::dayOf(c.st.nowMs()));
  if (!ask) return apiError(400, "VALIDATION", ask.error().message());
  return json(200, timelineJSON(c.st, *ask));
}

}  // namespace

// Needs zero or more: 47 gives "4.7" and 3 gives "0.3", while a negative number would put a minus
// after the point. runwayOf keeps to this.
std::string tenths(int64_t t) { return fmt::format("{}.{}", t / 10, t % 10); }

// Checks the parameters in order and answers with the first that fails. The month may lie in the
// future; timelineJSON copes with that.
Result<TimelineAsk> timelineAsk(const Query& q, const std::string& today) {
  auto months = rangeParam(q, "months", 1, 36, 12);
  if (!months) return fail(months.error());
  std::string last = queryParam(q, "month");
  if (last.empty()) last = today.substr(0, 7);
  if (!calendar::isMonth(last)) return fail("month must be YYYY-MM");
  auto basis = basisParam(q);
  if (!basis) return fail(basis.error());
  return TimelineAsk{*months, last, *basis};
}

Result<ProjectionAsk> projectionAsk(const Query& q) {
  ProjectionAsk ask;
  auto months = rangeParam(q, "months", 1, 24, 12);
  if (!months) return fail(months.error());
  auto basis = basisParam(q);
  if (!basis) return fail(basis.error());
  ask.months = *months;
  ask.basis = *basis;
  // Each slot points into `ask`, and a parameter that is absent or empty leaves its slot as it was
  // built. Only the start balance is read by the signed parser, since a user may begin below zero.
  for (auto [key, slot, sign] : {std::tuple{"monthlyIncome", &ask.income, false},
                                 {"monthlySpending", &ask.spending, false},
                                 {"startBalance", &ask.start, true}}) {
    const std::string text = queryParam(q, key);
    if (text.empty()) continue;
    auto minor = sign ? flows::signedAmount(text) : money::parseAmount(text);
    if (!minor)
      return fail(fmt::format("{} must be an amount such as \"1250.00\"{}", key,
                              sign ? ", with \"-\" when below zero" : ""));
    *slot = *minor;
  }
  return ask;
}

Runway runwayOf(const State& st, int basis) {
  const Ledger& l = st.ledger;
  const std::string today = calendar::dayOf(st.nowMs());
  // The averages end with last month, because the running month is not complete.
  const flows::Average avg = flows::averageOf(l, flows::addMonths(today.substr(0, 7), -1), basis);
  const flows::Holdings h = flows::holdingsOf(l, st.mainCurrency());
  const flows::DailyNet daily(l);
  Runway r;
  r.liquid = AtHand{h, daily, today}.on(today).value_or(0);
  int64_t income = avg.income;
  r.incomeSource = "recorded";
  // Recorded income comes first. Only when it averages zero or less does the profile's figure
  // stand in, and without that the income is 0 with source "none".
  if (income <= 0) {
    auto fromProfile = flows::profileIncome(l);
    income = fromProfile.value_or(0);
    r.incomeSource = fromProfile ? "profile" : "none";
  }
  const int64_t net = income - avg.living - avg.business;
  r.monthlyOutflow = net < 0 ? -net : 0;
  // The months stay unset when no income is known or the net is not negative, and the test also
  // keeps the divisor above zero. Multiplying by ten first keeps one decimal: 6,000.00 at hand
  // with 1,250.00 going out monthly is 6000000 / 125000 = 48, shown as "4.8".
  if (r.incomeSource != "none" && net < 0)
    r.tenthsOfMonths = r.liquid <= 0 ? 0 : flows::divRound(r.liquid * 10, r.monthlyOutflow);
  return r;
}

jsonx::Object timelineJSON(const State& st, const TimelineAsk& ask) {
  const Ledger& l = st.ledger;
  const std::string today = calendar::dayOf(st.nowMs());
  const std::string thisMonth = today.substr(0, 7);
  const flows::Holdings h = flows::holdingsOf(l, st.mainCurrency());
  const flows::DailyNet daily(l);
  const AtHand atHand{h, daily, today};
  jsonx::Array months;
  // Counts down so that the oldest month comes first: 3 months up to 2024-05 give 2024-03, 2024-04
  // and 2024-05. Only the current month is partial; a future one is not.
  for (int back = ask.months - 1; back >= 0; --back) {
    const flows::Month m = flows::monthOf(l, flows::addMonths(ask.last, -back));
    months.emplace_back(monthJSON(m, m.month == thisMonth, atHand));
  }
  // Complete months only: the last asked for, or the one before this month.
  const std::string before = flows::addMonths(thisMonth, -1);
  // Month texts sort by time, so min picks the earlier. If this month is 2024-05, asking for
  // 2024-05 averages up to 2024-04, while asking for 2024-02 stays at 2024-02.
  const flows::Average avg = flows::averageOf(l, std::min(ask.last, before), ask.basis);
  jsonx::Object averages;
  averages.append("basis", int64_t(avg.basis));
  averages.append("income", amount(avg.income));
  averages.append("living", amount(avg.living));
  averages.append("business", amount(avg.business));
  averages.append("net", amount(avg.net()));
  appendRate(averages, avg.net(), avg.income);
  jsonx::Object doc;
  doc.append("currency", st.mainCurrency());
  doc.append("months", std::move(months));
  doc.append("averages", std::move(averages));
  if (h.any) {
    jsonx::Object liquid;
    liquid.append("total", amount(atHand.on(today).value_or(0)));
    liquid.append("asOf", h.asOf);
    // A balance a month old or more no longer says much about today.
    const bool stale = !h.asOf.empty() && dayNumber(today) - dayNumber(h.asOf) >= 30;
    // Thirty days already count as stale and twenty-nine do not. Without a balance day the flag
    // stays false.
    liquid.append("stale", stale);
    liquid.append("cardDebt", amount(h.cardDebt));
    doc.append("liquid", std::move(liquid));
  }
  // The runway is always figured from today. It shares the basis with the averages above but not
  // the month asked for, so the two can rest on different months.
  const Runway r = runwayOf(st, ask.basis);
  jsonx::Object runway;
  // A missing `months` means no runway was figured, which differs from "0.0", the answer when
  // nothing is left at hand.
  if (r.tenthsOfMonths) runway.append("months", tenths(*r.tenthsOfMonths));
  runway.append("liquid", amount(r.liquid));
  runway.append("monthlyOutflow", amount(r.monthlyOutflow));
  runway.append("incomeSource", r.incomeSource);
  doc.append("runway", std::move(runway));
  return doc;
}

void addTimelineRoutes(Router& r) { r.add("GET", "/api/v1/timeline", timeline); }

}  // namespace budgora::sandbox
