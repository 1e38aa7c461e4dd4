// The few text helpers every package needs, so that case and white space mean
// the same thing everywhere: ASCII case for protocol words (headers, codes,
// currency codes), Unicode white space for what people type and paste.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace budgora {

std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);
// Equal ignoring ASCII case.
bool equalASCIIFold(std::string_view a, std::string_view b);
// Without Unicode white space at either end.
std::string_view trimSpace(std::string_view s);
// Space, tab, CR, LF, VT or FF.
inline bool isASCIISpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Without ASCII white space (space, tab, CR, LF, VT, FF) at either end.
std::string_view trimASCII(std::string_view s);
// The words between runs of Unicode white space.
std::vector<std::string_view> fields(std::string_view s);

}  // namespace budgora
