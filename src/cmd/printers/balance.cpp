/*
 * Words a signed balance from the user's point of view: negative means the user owes, positive
 * means the other person does. sideOf makes that choice for both the plain and the coloured form,
 * so the two agree.
 */
#include "cmd/printers/printers.h"

namespace budgora::cmd::printers {
namespace {

// "-12.5" -> ("you owe", "12.5"); "0.00" -> settled.
enum class side { none, settled, theyOwe, youOwe };

// Empty must be tested first, as it would also pass the zero test. "0.00" holds nothing but zeros
// and the point, so it is settled; "10.00" has a 1 and is owed to the user.
side sideOf(std::string_view balance) {
  if (balance.empty()) return side::none;
  if (balance.starts_with('-')) return side::youOwe;
  if (balance.find_first_not_of("0.") == std::string_view::npos) return side::settled;
  return side::theyOwe;
}

}  // namespace

std::string balanceWords(std::string_view balance, std::string_view currency) {
  switch (sideOf(balance)) {
    case side::none:
      return "—";
    case side::settled:
      return "settled";
    case side::youOwe:
      return "you owe " + money(balance.substr(1), currency);
    case side::theyOwe:
      break;
  }
  return "owes you " + money(balance, currency);
}

cell balanceText(const ui::Term& t, std::string_view balance, std::string_view currency) {
  const std::string words = balanceWords(balance, currency);
  switch (sideOf(balance)) {
    case side::youOwe:
      return styled(t, &ui::Term::Red, words);
    case side::theyOwe:
      return styled(t, &ui::Term::Green, words);
    default:
      return words;
  }
}

}  // namespace budgora::cmd::printers
