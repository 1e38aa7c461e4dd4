// Reading the members of a write to a JSON-item collection (people, rules,
// entries, subscriptions): each member checked for its kind and its rule, the
// message naming the member, and the count of members applied so that a
// change with none of them is refused.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/http/reply.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

class MemberInput {
 public:
  MemberInput(const jsonx::Object& body, jsonx::Object& item) : body_(body), item_(item) {}

  // A text of at most `maxLen` bytes; blank refused unless `blankOk`.
  MemberInput& text(std::string_view key, size_t maxLen = 200, bool blankOk = false);
  // A text or null (stored as null).
  MemberInput& nullableText(std::string_view key, size_t maxLen = 10000);
  // One of `choices`.
  MemberInput& choice(std::string_view key, std::initializer_list<std::string_view> choices);
  MemberInput& boolean(std::string_view key);
  // A real calendar day, or null when `nullable`.
  MemberInput& date(std::string_view key, bool nullable);
  // A positive amount "12.50", stored with two decimals.
  MemberInput& amount(std::string_view key);
  // An amount with an optional "-", stored with two decimals.
  MemberInput& signedAmount(std::string_view key);
  // A currency of the rate table, upper case.
  MemberInput& currency(std::string_view key);
  // The id of an item of `collection` (or a category / account), or null.
  MemberInput& reference(std::string_view key, const Ledger& l, std::string_view what);

  int applied() const { return applied_; }
  // The first failure, or the number of members applied.
  Result<int> done() const;

 private:
  const jsonx::Value* take(std::string_view key);
  void refuse(std::string_view key, std::string_view why);

  const jsonx::Object& body_;
  jsonx::Object& item_;
  int applied_ = 0;
  std::optional<Err> err_;
};

// A new item of `collection`: a fresh id and the collection's defaults.
jsonx::Object freshItem(const Ledger& l, std::string_view collection);
// The stored item with this id, to change in place, or nullptr.
jsonx::Object* itemIn(Items& items, std::string_view id);
// Takes the item with this id out of `items` (it must be there).
jsonx::Object takeItem(Items& items, std::string_view id);

// The body of a write as an object; an empty body reads as {}.
Result<jsonx::Object> writeBody(const httplib::Request& req);
Reply invalidReply(const Err& e);
Reply notFoundReply(std::string_view what, std::string_view id);
// Equal under ASCII case folding (labels and names as people type them).
bool sameText(std::string_view a, std::string_view b);
// A stored amount ("12.50", "-3.00", "") in hundredths; 0 for anything else.
int64_t hundredths(std::string_view text);

}  // namespace budgora::sandbox
