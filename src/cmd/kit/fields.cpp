/*
 * Connects flag rules to the body builder: helpText completes a flag's help, and apply turns one
 * rule into calls on the body. Errors are not returned from apply but held in the body until it is
 * taken.
 */
#include "cmd/kit/fields.h"

#include <fmt/format.h>

namespace budgora::cmd::kit {

std::string helpText(std::string_view help, const rule& how) {
  std::string out(help);
  const size_t at = out.find("{choices}");
  // The 9 is the length of "{choices}". Only the first mark is replaced, and a rule without
  // choices leaves the help as it is.
  if (at != std::string::npos && how.choices)
    out.replace(at, 9, fmt::format("{}", fmt::join(*how.choices, ", ")));
  return out;
}

void apply(const Context& ctx, const app& a, const Command& c, body& b, std::string_view flag,
           std::string_view key, const rule& how, const std::string* text, bool on, int number) {
  // Gives v something to refer to when the flag has no text member, so text may be null.
  static const std::string kNone;
  const std::string& v = text ? *text : kNone;
  using k = rule::kind;
  switch (how.k) {
    case k::text:
      b.text(flag, v, key);
      break;
    case k::raw:
      b.raw(flag, v, key);
      break;
    case k::nullable:
      b.nullable(flag, v, key);
      break;
    case k::date:
      b.date(flag, v, key);
      break;
    case k::looseDate:
      // The condition mirrors the one in body::text, so a date is checked just when it would be
      // sent. After a failed check the text call adds nothing.
      if (!v.empty() && (!b.edit() || b.given(flag))) b.check(checkDate(c, flag, v));
      b.text(flag, v, key);
      break;
    case k::dateOrNone:
      b.dateOrNone(flag, v, key);
      break;
    case k::oneOf:
      b.oneOf(flag, v, key, *how.choices);
      break;
    case k::upper:
      b.text(flag, asciiUpper(v), key);
      break;
    case k::amount:
      // The conversion runs only for a flag that was passed, so an absent amount is never
      // converted.
      if (b.given(flag)) b.set(key, how.convert(v));
      break;
    case k::ref:
      b.ref(flag, v, key, [&](std::string_view w) { return a.resolveRef(ctx, c, *how.names, w); });
      break;
    case k::refOrNull:
      // On a new record a clearing word sends null here, where plain ref would leave the key out.
      // Edits go on to ref(), which already sends null when there is no id.
      if (!b.edit() && b.given(flag) && clears(v)) {
        b.set(key, nullptr);
        break;
      }
      b.ref(flag, v, key, [&](std::string_view w) { return a.resolveRef(ctx, c, *how.names, w); });
      break;
    case k::id:
      b.id(flag, v, key, [&](std::string_view w) { return a.resolve(ctx, c, *how.names, w); });
      break;
    case k::on:
      b.whenOn(flag, on, key, how.value);
      break;
    case k::given:
      b.whenGiven(flag, key, how.value);
      break;
    case k::integer:
      b.whenGiven(flag, key, number);
      break;
    case k::custom:
      how.own(b, flag, key, v, on);
      break;
  }
}

}  // namespace budgora::cmd::kit
