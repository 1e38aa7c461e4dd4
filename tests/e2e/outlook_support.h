// What the timeline, projection, alerts and reports tests share: two seeded
// months in the past, so that every figure stays the same whatever today is,
// and the months counted from today as the sandbox counts them (UTC).
#pragma once

#include <fmt/format.h>
#include <time.h>

#include <string>

namespace budgora::outlooktest {

// Two months of spending (April and May 2026) with a refund, business and
// "Not mine" expenses, a person who settles up, income, balances and budgets.
inline const char* kSeed = R"({
  "people": [{"id": "p1", "label": "Ana", "settlesUp": true, "balanceSince": "2026-01-01"}, {"id": "p2", "label": "Bo"}],
  "people-entries": [
    {"id": "e1", "personId": "p1", "kind": "lent", "amount": "100", "occurredOn": "2026-05-02"},
    {"id": "e2", "personId": "p1", "kind": "repaid", "amount": "30", "occurredOn": "2026-05-28"}],
  "budgets": [{"id": "month", "total": "500.00", "businessTotal": "300.00"}],
  "accounts": [
    {"id": "chk", "name": "Checking", "kind": "checking", "balance": {"balance": "5000.00", "asOf": "2026-05-31"}},
    {"id": "visa", "name": "Visa", "kind": "credit_card", "balance": "300.00"}],
  "income": [
    {"id": "i1", "description": "Pay", "amount": "2000", "occurredOn": "2026-04-25", "kind": "salary"},
    {"id": "i2", "description": "Pay", "amount": "2000", "occurredOn": "2026-05-25", "kind": "salary"}],
  "expenses": [
    {"id": "x1", "occurredOn": "2026-05-03", "description": "Market", "amount": "300", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"id": "x2", "occurredOn": "2026-05-10", "description": "market", "amount": "100", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"id": "x3", "occurredOn": "2026-05-12", "description": "Pizza", "amount": "60", "categoryId": "c0000000-0000-4000-8000-000000000002"},
    {"id": "x4", "occurredOn": "2026-05-15", "description": "Desk", "amount": "240", "categoryId": "c0000000-0000-4000-8000-000000000010"},
    {"id": "x5", "occurredOn": "2026-05-20", "description": "Pizza", "amount": "10", "kind": "refund", "categoryId": "c0000000-0000-4000-8000-000000000002"},
    {"id": "x6", "occurredOn": "2026-05-21", "description": "Dinner", "amount": "45", "owner": "other", "otherLabel": "Ana", "cardLast4": "9876"},
    {"id": "x7", "occurredOn": "2026-05-22", "description": "Taxi", "amount": "15", "owner": "other", "otherLabel": "ana", "cardLast4": "1412"},
    {"id": "x8", "occurredOn": "2026-05-23", "description": "Gift", "amount": "20", "owner": "other", "otherLabel": "Bo"},
    {"id": "x9", "occurredOn": "2026-05-25", "description": "Music", "amount": "9.99", "categoryId": "c0000000-0000-4000-8000-000000000009"},
    {"id": "a1", "occurredOn": "2026-04-05", "description": "Market", "amount": "200", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"id": "a2", "occurredOn": "2026-04-06", "description": "Pizza", "amount": "100", "categoryId": "c0000000-0000-4000-8000-000000000002"},
    {"id": "a3", "occurredOn": "2026-04-25", "description": "Music", "amount": "9.99", "categoryId": "c0000000-0000-4000-8000-000000000009"},
    {"id": "m3", "occurredOn": "2026-03-25", "description": "MUSIC", "amount": "9.99", "categoryId": "c0000000-0000-4000-8000-000000000009"}]
})";

// The month `by` months from this one, in UTC as the sandbox counts them.
inline std::string monthAhead(int by) {
  time_t t = time(nullptr);
  struct tm tm {};
  gmtime_r(&t, &tm);
  const int total = (tm.tm_year + 1900) * 12 + tm.tm_mon + by;
  return fmt::format("{:04}-{:02}", total / 12, total % 12 + 1);
}

}  // namespace budgora::outlooktest
