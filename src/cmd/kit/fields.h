// Field tables: each flag of an add or edit written once, with its help, the
// body key it fills and the rule that turns its text into JSON. Binding, the
// body, "nothing to change" and the help's choices all come from the table, so
// a misspelt flag name cannot silently count as "not given".
//
//   const kit::table<fields> kFields = {
//       {.flag = "date", .member = &fields::date, .help = "…", .key = "occurredOn",
//        .how = kit::rule::date()},
//       {.flag = "kind", .member = &fields::kind, .help = "kind: {choices}", .key = "kind",
//        .how = kit::rule::oneOf(kinds())},
//   };
//
// Groups whose flags follow different rules say so with different rules here;
// the table never makes them alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

// The verbs a field belongs to.
enum class on { add, edit, both };

// How a flag's text goes into the body.
struct rule {
  enum class kind {
    text,        // when not empty (and, on edit, given)
    raw,         // as given, blank included
    nullable,    // given; blank sends null
    date,        // given: must be a date, "" too
    looseDate,   // a non-empty text must be a date; blank is not sent
    dateOrNone,  // given: a date, or null for blank / "none"
    oneOf,       // given: one of the choices, "" too
    upper,       // text, upper-cased (currency codes)
    amount,      // given: the amount after the group's own cleaning
    ref,         // a name resolved to an id; blank / "none" clears it on edit
    refOrNull,   // ref, where blank / "none" sends null on add too
    id,          // a non-empty, given name resolved to an id
    on,          // a switch: `value` under the key when it is on
    given,       // `value` under the key when the flag is given at all
    integer,     // a number flag: its value when given
    custom,      // a rule of the group's own, in its place in the order
  };
  using customFn = void (*)(body& b, std::string_view flag, std::string_view key,
                            const std::string& text, bool on);
  kind k = kind::text;
  const std::vector<std::string>* choices = nullptr;
  std::string (*convert)(std::string_view) = nullptr;
  const noun* names = nullptr;
  jsonx::Value value = {};
  customFn own = nullptr;

  static rule text() { return {}; }
  static rule raw() { return {.k = kind::raw}; }
  static rule nullable() { return {.k = kind::nullable}; }
  static rule date() { return {.k = kind::date}; }
  static rule looseDate() { return {.k = kind::looseDate}; }
  static rule dateOrNone() { return {.k = kind::dateOrNone}; }
  static rule oneOf(const std::vector<std::string>& choices) {
    return {.k = kind::oneOf, .choices = &choices};
  }
  static rule upper() { return {.k = kind::upper}; }
  static rule amount(std::string (*clean)(std::string_view)) {
    return {.k = kind::amount, .convert = clean};
  }
  static rule ref(const noun& n) { return {.k = kind::ref, .names = &n}; }
  static rule refOrNull(const noun& n) { return {.k = kind::refOrNull, .names = &n}; }
  static rule id(const noun& n) { return {.k = kind::id, .names = &n}; }
  static rule when(jsonx::Value v) { return {.k = kind::on, .value = std::move(v)}; }
  static rule whenGiven(jsonx::Value v) { return {.k = kind::given, .value = std::move(v)}; }
  static rule custom(customFn fn) { return {.k = kind::custom, .own = fn}; }
  static rule integer() { return {.k = kind::integer}; }
};

template <class F>
struct field {
  std::string_view flag = "";
  std::variant<std::string F::*, bool F::*, int F::*> member = {};
  // "{choices}" in a help text stands for the rule's choices, comma-separated.
  std::string_view help = "";
  std::string_view key = "";  // the body key; none for a flag read by the verb itself
  rule how = {};
  on verbs = on::both;
  std::string_view editHelp = "";  // the help on edit, when it differs
  char shorthand = 0;
};

template <class F>
using table = std::vector<field<F>>;

// The help text with its choices written out.
std::string helpText(std::string_view help, const rule& how);

// One field's part of the body; a failure stays in `b`.
void apply(const Context& ctx, const app& a, const Command& c, body& b, std::string_view flag,
           std::string_view key, const rule& how, const std::string* text, bool on, int number = 0);

inline bool belongs(on verbs, bool edit) {
  return verbs == on::both || (verbs == on::edit) == edit;
}

// Binds the table's flags of add (edit = false) or edit to the record `f`.
template <class F>
void bind(Command& c, F& f, const table<F>& t, bool edit) {
  for (const field<F>& fd : t) {
    if (!belongs(fd.verbs, edit)) continue;
    std::string help = helpText(edit && !fd.editHelp.empty() ? fd.editHelp : fd.help, fd.how);
    Flag& flag = std::visit(
        [&](auto m) -> Flag& { return c.flag(f.*m, std::string(fd.flag), std::move(help)); },
        fd.member);
    if (fd.shorthand) flag.shorthand(fd.shorthand);
    if (fd.how.choices) flag.choices(*fd.how.choices);
  }
}

// The body the given flags make, in the table's order; on edit, nothing given
// is "nothing to change; pass at least one flag". `extra` runs after the table
// for rules that read more than one flag.
template <class F>
Result<jsonx::Object> bodyOf(const Context& ctx, const app& a, const Command& c, const F& f,
                             const table<F>& t, bool edit,
                             const std::function<void(body&)>& extra = nullptr) {
  body b(c, edit);
  for (const field<F>& fd : t) {
    if (!belongs(fd.verbs, edit) || (fd.key.empty() && fd.how.k != rule::kind::custom)) continue;
    const std::string* text = nullptr;
    bool on = false;
    int number = 0;
    if (auto m = std::get_if<std::string F::*>(&fd.member))
      text = &(f.**m);
    else if (auto n = std::get_if<int F::*>(&fd.member))
      number = f.**n;
    else
      on = f.*std::get<bool F::*>(fd.member);
    apply(ctx, a, c, b, fd.flag, fd.key, fd.how, text, on, number);
    if (b.failed()) break;
  }
  if (extra && !b.failed()) extra(b);
  return edit ? b.takeChange() : b.take();
}

}  // namespace budgora::cmd::kit
