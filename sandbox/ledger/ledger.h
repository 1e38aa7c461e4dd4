// The ledger: the user's categories, accounts, people, subscriptions, assets
// and expenses, and the change batches that writes record. It lives inside
// State and is guarded by State::mu like everything else there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/collections.h"

namespace budgora::sandbox {

struct Expense {
  std::string id;
  std::string occurredOn;  // YYYY-MM-DD
  std::string description;
  int64_t amount = 0;  // main currency, hundredths
  std::string kind = "expense";
  std::string categoryId;
  std::string owner = "mine";
  std::optional<std::string> otherLabel;
  std::optional<std::string> accountId;
  std::optional<std::string> note;
  // The amount as typed, when it was typed in another currency (fxRate > 0).
  std::string originalCurrency;
  int64_t originalAmount = 0;
  int64_t fxRate = 0;  // millionths
  std::string cardLast4;
  int64_t installmentNo = 0;  // 0: not an instalment
  int64_t installmentTotal = 0;
  std::string importId;
  std::string source = "cli";
  int64_t createdAt = 0;  // ms since the epoch, UTC
  int64_t updatedAt = 0;
};

// Newest first: occurredOn desc, then createdAt desc, then id desc. A strict
// total order as long as ids are unique.
bool newerFirst(const Expense& a, const Expense& b);

struct Change {
  std::string entity;  // "expense"
  std::string id;
  jsonx::Value before;  // null when the item was created
  jsonx::Value after;   // null when the item was deleted
};

struct Batch {
  std::string id;
  int64_t createdAt = 0;
  std::string actor = "user";  // "user" or "ai"
  std::string summary;
  std::vector<Change> changes;
  int64_t undoneAt = 0;  // 0 while the batch is applied
};

class Ledger {
 public:
  // The ledger of a fresh sandbox: default categories and accounts, nothing else.
  Ledger();

  // The items of a registered collection (see collections.h), kept in the
  // form the API answers with. Naming an unregistered one is a bug.
  Items& items(std::string_view collection);
  const Items& items(std::string_view collection) const;
  std::vector<Batch> batches;

  // Kept sorted by newerFirst at all times, so that a listing is one scan.
  // Held by pointer so that a write in the middle moves pointers, not
  // expenses, and the id index stays valid.
  using Expenses = std::vector<std::unique_ptr<Expense>>;
  const Expenses& expenses() const { return expenses_; }
  // The expense with exactly this id, or nullptr.
  const Expense* findExpense(std::string_view id) const;
  // Inserts in order; the id must be new.
  const Expense& insert(Expense e);
  // Takes out the expense with this id (which must exist).
  Expense erase(std::string_view id);
  // Replaces all expenses (sorted here, once). Ids must be unique.
  void replaceExpenses(std::vector<Expense> all);
  // Appends many at once: one sort, not one insertion each. Ids must be new.
  void append(std::vector<Expense> more);

  // The expenses changed since the last call, for the data file's journal:
  // ids inserted or erased one at a time, or `bulk` after a replace or an
  // append (then only a whole snapshot says what is there).
  struct Touched {
    std::vector<std::string> ids;
    bool bulk = false;
  };
  Touched takeTouched();

  const jsonx::Object* category(std::string_view id) const;
  const jsonx::Object* account(std::string_view id) const;
  // The id of the category named "Other", or "" when there is none.
  std::string otherCategoryId() const;

  // A creation or change time for a write: `nowMs`, or one millisecond after
  // the previous stamp when the clock has not moved on, so that "newest first"
  // holds between two writes of the same millisecond. Never a whole second, so
  // that the texts of API writes sort as their times do.
  int64_t stamp(int64_t nowMs);
  // The last stamp given, kept by the data file so that a restarted sandbox
  // goes on after it.
  int64_t lastStamp() const { return lastStamp_; }
  void restoreStamp(int64_t last) { lastStamp_ = last; }
  // Records one batch of changes; returns its id.
  std::string record(int64_t nowMs, std::string summary, std::vector<Change> changes);
  // Marks a batch undone; the data file's journal writes it again.
  void markUndone(Batch& b, int64_t nowMs);
  // The ids of the batches marked undone since the last call.
  std::vector<std::string> takeUndone() { return std::exchange(undone_, {}); }

 private:
  Expenses::const_iterator position(const Expense& e) const;

  std::map<std::string, Items, std::less<>> lists_;
  Expenses expenses_;
  std::unordered_map<std::string_view, Expense*> byId_;  // keys view the expenses' ids
  int64_t lastStamp_ = 0;
  Touched touched_;
  std::vector<std::string> undone_;
};

// A text member of an item, or "" when it is missing or not a text.
std::string textOf(const jsonx::Object& item, std::string_view key);
// True only for a member that is the boolean true.
bool flagOf(const jsonx::Object& item, std::string_view key);
// A whole-number member (an integer, or a number text without a fraction).
std::optional<int64_t> intOf(const jsonx::Object& item, std::string_view key);

// An account's balance in hundredths of its own currency: the newest one
// recorded on or before `day` ("" for the newest of all); nullopt when none.
// (A card's balance is what it owes, positive.)
std::optional<int64_t> accountBalance(const Ledger& l, std::string_view accountId,
                                      std::string_view day = {});

// The API forms.
jsonx::Object expenseJSON(const Expense& e);
jsonx::Value batchJSON(const Batch& b);
// Everything as stored: {"categories", "accounts", "people", "subscriptions",
// "assets", "expenses", "batches"}.
jsonx::Value ledgerJSON(const Ledger& l);

// The default lists of a fresh sandbox.
std::vector<jsonx::Object> defaultCategories();
std::vector<jsonx::Object> defaultAccounts();

}  // namespace budgora::sandbox
