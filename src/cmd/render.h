// The small formatters every printer shares, so that amounts, dates and tables
// look the same in every command. None of them fails: a text they cannot read
// comes back unchanged. Money stays decimal text; only the short form and bar
// shares use floating point.
#pragma once

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "ui/ui.h"

namespace budgora::cmd {

class Command;

// ---- Money and numbers ----

// "-$1,234.5" from ("-1234.5", "usd"); "12 SEK"; "—" for an empty amount. An
// amount that is not digits with an optional fraction keeps its text as is.
std::string money(std::string_view amount, std::string_view currency);
// A rounded short form: "999", "1.2k", "15k", "1M", "2.5B", with the currency.
std::string moneyShort(std::string_view amount, std::string_view currency);
// "1234567" -> "1,234,567".
std::string groupThousands(std::string_view digits);
// `money` of the item's "amount"; a refund gets "-" and Green.
std::string amountCell(const ui::Term& t, const jsonx::Value& item, std::string_view currency);
// A change of spending: up in Red with "+", down in Green, zero plain, "—" for
// none. (Named `signed` elsewhere; that is a keyword here.)
std::string signed_(const ui::Term& t, std::string_view amount, std::string_view currency);
// "+" + money for a positive amount, money otherwise. No colour.
std::string signedMoney(std::string_view amount, std::string_view currency);
// "—" for zero, money for a negative amount, "+" + money otherwise.
std::string signedPlain(std::string_view amount, std::string_view currency);
// "—", "-3%", "0%", "+12.5%".
std::string signedPct(std::string_view pct);
// `shown` in Red when amount is negative, Green when positive, plain at zero
// (balances and gains, the opposite sense of `signed_`).
std::string colorSigned(const ui::Term& t, std::string_view amount, std::string_view shown);
// "1 item", "0 items", "3 items".
std::string plural(int64_t count, std::string_view word);
// "999 B", "1.5 KB", "1000.0 MB", "1.00 GB" (decimal units).
std::string byteSize(int64_t bytes);
// The part before the first "." ("0" when empty).
std::string roundWhole(std::string_view amount);
// An amount as typed, trimmed and without one leading "R$", "$", "€" or "£".
std::string amountArg(std::string_view text);

// ---- Dates and times (local time zone) ----

// "today 14:05", "yesterday", "3 days ago" or "Nov 3, 2026"; the text unchanged
// when it is not an RFC 3339 (or database-style UTC) time.
std::string friendlyTime(std::string_view text);
std::string friendlyTimeAt(std::string_view text, std::time_t now);
// "Nov 30" in the current year, "Nov 30, 2025" otherwise; unchanged when the
// text is not a real "YYYY-MM-DD" date.
std::string shortDate(std::string_view date);
std::string shortDateAt(std::string_view date, std::time_t now);
// "November 2026" from "2026-11"; unchanged when not such a month.
std::string monthName(std::string_view month);
// Shape checks only (digits and dashes in place): "2026-13" is a month.
bool isMonth(std::string_view s);
bool isDate(std::string_view s);

// ---- Text and layout ----

// A dot in the category colour and a space; empty without colour.
std::string dot(const ui::Term& t, std::string_view colorName);
// A share bar `width` cells wide ("█" filled, "░" rest); empty without colour.
// A share above 1 draws in red.
std::string bar(const ui::Term& t, int width, std::string_view colorName, double share);
// The text in Bold and a line break.
void heading(std::ostream& w, const ui::Term& t, std::string_view text);
// ui::Clean.
std::string clean(std::string_view s);
// Without Unicode white space at either end.
std::string_view trimSpace(std::string_view s);
// Cleaned, white space folded to single spaces, truncated to n code points.
std::string one(std::string_view s, int n);
// Words filled into lines of at most `width` bytes, each line starting with
// `indent`.
std::string wrapText(std::string_view s, int width, std::string_view indent);
// The first text that is not blank, untrimmed; "" when none.
std::string firstNonEmpty(std::initializer_list<std::string_view> texts);
// Double-quoted (inner quotes escaped) when it holds a space, tab or quote.
std::string quoteArg(std::string_view s);
// Each value's default text: a text as is, a number as its text, true/false.
std::vector<std::string> strList(const jsonx::Array& values);
// "", "a", "a or b", "a, b or c".
std::string orList(const std::vector<std::string>& items);
// Nothing when `value` is exactly one of `allowed`; otherwise the usage error
// "--<flag> must be a, b or c".
Result<> oneOfFlag(const Command& c, std::string_view flag, std::string_view value,
                   const std::vector<std::string>& allowed);
// True for a blank text or "none" in any case (flags that clear a field).
bool clears(std::string_view s);
// The handle is valid and is a terminal.
bool isTerminalFile(int fd);

// A text table: columns come from the headers; extra cells are ignored and
// missing ones empty. Columns in `right` are right-aligned.
struct table {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::set<int> right;

  // Header line (Dim) and one line per row, columns two spaces apart, widths
  // by visible width, no trailing spaces.
  void print(std::ostream& w, const ui::Term& t) const;
};

// The detail-view layout: each label (Dim with colour) padded to the longest
// label's byte length plus two, then the value, one line per row on `out`.
// `app` forwards its method of the same name here with its output Term.
void printTwoCol(const ui::Term& out, const std::vector<std::pair<std::string, std::string>>& rows);
// The page footer on `out`, dimmed with colour, with the next-page hint when
// the page has a "nextCursor". `app` forwards its method here.
void moreLine(const ui::Term& out, const jsonx::Value& page, std::string_view text);

// ---- Content types for uploads ----

// Extension (lower case, with its dot) to content type.
using MimeTable = std::map<std::string, std::string>;
// Reads a mime.types file: "type ext ext ..." lines, "#" comments; the first
// mention of an extension wins; parameters after ";" are dropped.
MimeTable parseMimeTypes(std::string_view text);
// The system's table (/etc/mime.types when present, then a few common types),
// read once.
const MimeTable& systemMimeTypes();
// The fixed upload types first, then `platform`, else application/octet-stream.
std::string contentTypeOf(std::string_view path, const MimeTable& platform);
std::string contentTypeOf(std::string_view path);

}  // namespace budgora::cmd
