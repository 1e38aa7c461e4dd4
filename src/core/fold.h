// Unicode case for matching what people type against names the service keeps:
// "groceries" finds "Groceries", "ÉPICERIE" finds "épicerie". The tables are
// the C library's UTF-8 locale, not ours; bytes that are not valid UTF-8 are
// compared and copied as they are.
#pragma once

#include <string>
#include <string_view>

namespace budgora {

// Every code point mapped to its lower case.
std::string lowerUnicode(std::string_view s);
// Equal under simple case folding: code point by code point, each compared by
// its lower case of its upper case (so "ς", "σ" and "Σ" are one letter, and "ſ"
// equals "s").
bool equalFold(std::string_view a, std::string_view b);

}  // namespace budgora
