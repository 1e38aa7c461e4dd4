/*
 * Pins the exact text that the command layer's formatting helpers give for money, numbers, dates,
 * tables and content types. Most tests run rows of input and expected output through one function
 * and name the input when a row fails. Helpers that can write colour are given a terminal from
 * Terms, so the coloured and the plain form are both compared byte by byte. Date tests first fix
 * the zone with LocalZone and then pass a fixed moment, except for the one test that reads the
 * real clock.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "format/format.h"
#include "output/output.h"

namespace budgora::cmd {
namespace {

// Opens a terminal control sequence. Expected texts add the code after it, so ESC + "31m" is red
// and ESC + "0m" ends the colour.
const std::string ESC = "\x1b[";

// Terms on a string stream, one with colour forced on, one plain.
struct Terms {
  // Must stay above the terminals: members are built in the order they are declared, and each
  // terminal is built on one of these streams.
  std::ostringstream colorOut, plainOut;
  ui::Term color = ui::NewWithColor(colorOut, true);
  ui::Term plain = ui::NewWithColor(plainOut, false);
};

// Sets TZ for one test and restores it afterwards.
class LocalZone {
 public:
  // The old value is copied before setenv, which may overwrite the text that getenv points to. The
  // environment belongs to the whole process, so no other thread should work with local time while
  // one of these lives.
  explicit LocalZone(const char* tz) {
    if (const char* old = getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // Removes TZ when it was not set before, as an empty TZ would mean something else to the C
  // library. The second tzset makes the restored zone take effect.
  ~LocalZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Holds nothing when TZ was not set at all, which the destructor tells apart from a TZ set to an
  // empty text.
  std::optional<std::string> saved_;
};

// Seconds since the epoch of a UTC calendar time, independent of TZ.
std::time_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
  std::tm t{};
  // A tm counts years from 1900 and months from 0, so 2026-11-30 is stored as 126, 10 and 30.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // timegm reads the fields as UTC. mktime would apply the zone that LocalZone has just set and
  // shift every expected moment.
  return timegm(&t);
}

// ---- Money and numbers ----

TEST(RenderMoney, FormatsDecimalTexts) {
  struct Case {
    const char* amount;
    const char* currency;
    const char* want;
  };
  // Only the digits before the point are grouped, and decimals keep their count: "1234567.00"
  // becomes 1,234,567.00. The minus goes before the symbol. The 22-digit amount must come out
  // digit for digit, which rules out a detour through double. A blank amount gives the dash, while
  // "0" is a real amount. Currency codes with a known form match in either case; others follow the
  // number.
  const Case cases[] = {
      {"-1234.5", "usd", "-$1,234.5"},
      {"1234567.00", "EUR", "€1,234,567.00"},
      {"12", "SEK", "12 SEK"},
      {"12", "sek", "12 sek"},  // unknown codes are written as given
      {"50", "chf", "CHF 50"},
      {"", "USD", "—"},
      {"   ", "USD", "—"},
      {"0", "BRL", "R$0"},
      {"  42.10 ", "", "42.10"},
      {"1234.5678", "GBP", "£1,234.5678"},
      {"-0.50", "USD", "-$0.50"},
      {"3.5", "JPY", "¥3.5"},
      {"999", "INR", "₹999"},
      {"1000", "CAD", "CA$1,000"},
      {"100000", "AUD", "A$100,000"},
      {"1234567890123456789012", "MXN", "MX$1,234,567,890,123,456,789,012"},
      {"7", "CNY", "CN¥7"},
      {"7", "ars", "AR$7"},
      {"7", "CLP", "CL$7"},
      {"7", "COP", "CO$7"},
      {"12.", "USD", "$12."},
      {".5", "USD", "$.5"},
      {"-1234", "", "-1,234"},
      // Texts that are not plain decimals are shown as sent, never regrouped.
      {"abc", "USD", "$abc"},
      {"1234abc", "", "1234abc"},
      {"1,234.50", "USD", "$1,234.50"},
      {"1e5", "EUR", "€1e5"},
      {"12.3.4", "", "12.3.4"},
      {"-", "", "-"},
      {"--5", "USD", "$--5"},
  };
  // The amount is quoted in the message so that blank ones can be seen.
  for (const Case& c : cases)
    EXPECT_EQ(money(c.amount, c.currency), c.want) << '"' << c.amount << "\" " << c.currency;
}

// The lengths cover every remainder by three, so a comma one place off, or one in front of a full
// group as in ",123", makes a row fail.
TEST(RenderMoney, GroupThousands) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"1", "1"},
      {"123", "123"},
      {"1234", "1,234"},
      {"12345", "12,345"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
  };
  for (const Case& c : cases) EXPECT_EQ(groupThousands(c.in), c.want) << c.in;
}

TEST(RenderMoney, ShortForm) {
  struct Case {
    const char* amount;
    const char* currency;
    const char* want;
  };
  // Below a thousand the amount is rounded to a whole number; above, it is scaled and keeps one
  // decimal unless that is zero. The unit follows the rounded value: 999999 would read 1000k and
  // so becomes 1M, while 999949 stays 999.9k. B is the last unit, hence 1000B. The row 1150 guards
  // the rounding, as 1.15 is held in a double just below the half and printf alone would give
  // 1.1k. "inf" and "nan" stay text although strtod would accept them.
  const Case cases[] = {
      {"999.4", "", "999"},
      {"999.6", "", "1k"},
      {"12.5", "", "13"},
      {"12.49", "USD", "$12"},
      {"0", "USD", "$0"},
      {"-0.3", "USD", "-$0"},
      {"1234", "", "1.2k"},
      {"1150", "", "1.2k"},  // exact halves round up
      {"1250", "EUR", "€1.3k"},
      {"15000", "", "15k"},
      {"999999", "", "1M"},
      {"999949", "", "999.9k"},
      {"-2500000", "GBP", "-£2.5M"},
      {"2500000000", "", "2.5B"},
      {"999999999999", "", "1000B"},
      {"12345678901234", "SEK", "12345.7B SEK"},
      {" 42 ", "", "42"},
      {"+42", "", "42"},
      {"abc", "", "abc"},
      {"abc", "USD", "$abc"},
      {"", "USD", "—"},
      {"inf", "", "inf"},
      {"nan", "", "nan"},
      {"+-3", "", "+-3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(moneyShort(c.amount, c.currency), c.want) << '"' << c.amount << "\" " << c.currency;
}

TEST(RenderMoney, SignedForms) {
  Terms t;
  const std::string red = ESC + "31m", green = ESC + "32m", reset = ESC + "0m";

  // signed_ paints plus red and minus green. Empty and zero amounts get neither sign nor colour,
  // and "0.00" keeps its decimals.
  EXPECT_EQ(signed_(t.color, "", "USD"), "—");
  EXPECT_EQ(signed_(t.color, "0.00", "USD"), "$0.00");
  EXPECT_EQ(signed_(t.color, "12", "USD"), red + "+$12" + reset);
  EXPECT_EQ(signed_(t.color, "-3", "USD"), green + "-$3" + reset);
  EXPECT_EQ(signed_(t.plain, "12", "USD"), "+$12");
  EXPECT_EQ(signed_(t.plain, "-3", "USD"), "-$3");

  struct Case {
    const char* amount;
    const char* signedMoney;
    const char* signedPlain;
  };
  // The two functions part on zero: signedMoney prints the amount, signedPlain the dash. "-0.00"
  // still counts as zero for signedPlain, so comparing the text with "0" would not be enough to
  // find a zero.
  const Case cases[] = {
      {"12.5", "+$12.5", "+$12.5"},   {"-12.5", "-$12.5", "-$12.5"}, {"0", "$0", "—"},
      {"0.00", "$0.00", "—"},         {"-0.00", "-$0.00", "—"},      {"", "—", "—"},
      {"1000", "+$1,000", "+$1,000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signedMoney(c.amount, "USD"), c.signedMoney) << c.amount;
    EXPECT_EQ(signedPlain(c.amount, "USD"), c.signedPlain) << c.amount;
  }

  // The plus is added only to a value that is neither zero nor negative; the digits are passed on
  // as text, so "0.0" keeps its decimal.
  EXPECT_EQ(signedPct(""), "—");
  EXPECT_EQ(signedPct("0"), "0%");
  EXPECT_EQ(signedPct("0.0"), "0.0%");
  EXPECT_EQ(signedPct("12.5"), "+12.5%");
  EXPECT_EQ(signedPct("-4"), "-4%");

  // The sign comes from the second argument and the third is printed unchanged. The colours are
  // the reverse of signed_: here minus is red and plus is green.
  EXPECT_EQ(colorSigned(t.color, "-5", "$5 owed"), red + "$5 owed" + reset);
  EXPECT_EQ(colorSigned(t.color, "5", "$5"), green + "$5" + reset);
  EXPECT_EQ(colorSigned(t.color, "0.00", "$0.00"), "$0.00");
  EXPECT_EQ(colorSigned(t.plain, "-5", "$5"), "$5");
}

TEST(RenderMoney, AmountCell) {
  Terms t;
  jsonx::Object refund;
  // The amount is built from its text so that the last zero survives to the cell, which shows
  // 1,234.50 and not 1,234.5. The expense below gives its amount as a string, and both kinds must
  // work.
  refund.set("amount", jsonx::Value::number("1234.50"));
  refund.set("kind", "refund");
  jsonx::Object expense;
  expense.set("amount", "8");
  expense.set("kind", "expense");
  // A refund is stored as a positive amount. The minus and the green come from its kind, and the
  // expense stays without sign or colour.
  EXPECT_EQ(amountCell(t.color, refund, "USD"), ESC + "32m-$1,234.50" + ESC + "0m");
  EXPECT_EQ(amountCell(t.plain, refund, "USD"), "-$1,234.50");
  EXPECT_EQ(amountCell(t.color, expense, "EUR"), "€8");
  // A default value has no amount to read and gives the dash instead of failing.
  EXPECT_EQ(amountCell(t.plain, jsonx::Value(), "EUR"), "—");
}

TEST(RenderNumbers, PluralBytesWholeAndAmountArg) {
  // Only exactly 1 takes the singular; 0 and -1 take the plural.
  EXPECT_EQ(plural(0, "item"), "0 items");
  EXPECT_EQ(plural(1, "item"), "1 item");
  EXPECT_EQ(plural(2, "item"), "2 items");
  EXPECT_EQ(plural(-1, "item"), "-1 items");

  struct Size {
    int64_t bytes;
    const char* want;
  };
  // Units step by 1000, and the unit is picked before rounding, unlike in moneyShort: 999999 is
  // still below a million, so its 999.999 rounds to 1000.0 KB. GB is the last unit and has two
  // decimals. A negative size stays in bytes.
  const Size sizes[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 KB"},
      {1500, "1.5 KB"},
      {999999, "1000.0 KB"},
      {1000000, "1.0 MB"},
      {999999999, "1000.0 MB"},
      {1000000000, "1.00 GB"},
      {1234567890123, "1234.57 GB"},
      {-5, "-5 B"},
  };
  for (const Size& s : sizes) EXPECT_EQ(byteSize(s.bytes), s.want) << s.bytes;

  // Despite the name nothing is rounded: the decimals are cut off, so 12.99 gives 12 and -3.5
  // gives -3. When nothing stands before the point the result is 0.
  EXPECT_EQ(roundWhole("12.99"), "12");
  EXPECT_EQ(roundWhole("-3.5"), "-3");
  EXPECT_EQ(roundWhole(".5"), "0");
  EXPECT_EQ(roundWhole("7"), "7");
  EXPECT_EQ(roundWhole(""), "0");

  struct Arg {
    const char* in;
    const char* want;
  };
  // Each symbol is taken off at most once and in a fixed order, with $ before €. So "$€4" loses
  // both, while "€$4" loses only the € and keeps "$4". A symbol behind a minus or after the number
  // stays, and so the text is left for a later check to judge.
  const Arg args[] = {
      {"R$ 12.50", "12.50"},
      {"$12.50", "12.50"},
      {" €3 ", "3"},
      {"£0.99", "0.99"},
      {"12.50", "12.50"},
      {"  ", ""},
      {"-$5", "-$5"},
      {"$€4", "4"},
      {"€$4", "$4"},
      {"R$$1", "1"},
      {"\t$ 7\n", "7"},
      {"12 USD", "12 USD"},
      {"$", ""},
  };
  for (const Arg& a : args) EXPECT_EQ(amountArg(a.in), a.want) << '"' << a.in << '"';
}

// ---- Dates and times ----

TEST(RenderDates, FriendlyTimeInLocalZone) {
  // A POSIX zone text counts hours west of UTC as positive and needs no zone files on the machine.
  LocalZone zone("BRT3");                            // three hours behind UTC, no summer time
  const std::time_t now = utc(2026, 11, 30, 18, 0);  // 15:00 local

  struct Case {
    const char* text;
    const char* want;
  };
  // Days are counted between local calendar dates, not in blocks of 24 hours: 02:30Z is only 15.5
  // hours before now, yet it fell on the evening of the 29th. Offsets in the text are applied
  // first, so 20:35+05:30 is 15:05Z and shows as 12:05. From 2 to 29 days back the count is shown,
  // and from 30 on the date.
  const Case cases[] = {
      {"2026-11-30T17:05:00Z", "today 14:05"},
      {"2026-11-30T12:05:09.123456Z", "today 09:05"},
      {"2026-11-30 12:05:09.123456+00", "today 09:05"},  // database style
      {"2026-11-30 12:05:09+00:00", "today 09:05"},
      {"2026-11-30T09:05:00-03:00", "today 09:05"},
      {"2026-11-30T20:35:00+05:30", "today 12:05"},
      {"2026-12-02T10:00:00Z", "today 07:00"},  // the future counts as today
      {"2026-11-30T02:30:00Z", "yesterday"},    // 23:30 local on the 29th
      {"2026-11-30T03:00:00Z", "today 00:00"},
      {"2026-11-29T12:00:00Z", "yesterday"},
      {"2026-11-28T12:00:00Z", "2 days ago"},
      {"2026-11-01T12:00:00Z", "29 days ago"},
      {"2026-10-31T12:00:00Z", "Oct 31, 2026"},  // 30 days back
      {"2025-01-03T12:00:00Z", "Jan 3, 2025"},
  };
  for (const Case& c : cases) EXPECT_EQ(friendlyTimeAt(c.text, now), c.want) << c.text;

  // These come back unchanged: no zone given, an hour or day that does not exist, a point without
  // digits, an offset of four digits without a colon, or text after the zone.
  for (const char* text :
       {"", "yesterday", "2026-11-30", "2026-11-30T12:05:09", "2026-11-30 12:05:09",
        "2026-11-30T25:00:00Z", "2026-02-30T10:00:00Z", "2026-11-30T12:05:09.Z",
        "2026-11-30T12:05:09+0300", "2026-11-30T12:05:09Z "})
    EXPECT_EQ(friendlyTimeAt(text, now), text) << '"' << text << '"';
  // What cannot be read comes back cleaned to one line, never raw.
  EXPECT_EQ(friendlyTimeAt("\xff\xfe", now), "\uFFFD\uFFFD");
  // The escape and bell bytes are dropped and the line feed becomes a space, so the text can no
  // longer start a terminal sequence.
  EXPECT_EQ(friendlyTimeAt("today\x1b]0;x\x07\n", now), "today]0;x ");
}

TEST(RenderDates, FriendlyTimeAcrossSummerTime) {
  // Summer time runs from the last Sunday of March to the last Sunday of October, where the clock
  // goes back at 03:00.
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2026-03-29 is the change to summer time; a time early that day is "today"
  // and is shown on the clock of its own moment.
  const std::time_t now = utc(2026, 3, 29, 20, 0);
  // The change comes at 01:00Z, so 00:30Z is still one hour ahead of UTC and reads 01:30. Using
  // the two-hour offset of now would give 02:30.
  EXPECT_EQ(friendlyTimeAt("2026-03-29T00:30:00Z", now), "today 01:30");
  EXPECT_EQ(friendlyTimeAt("2026-03-29T12:00:00Z", now), "today 14:00");
  // This is 23:59 local on the 28th. The 29th has only 23 hours, so day counts made by dividing
  // seconds can go wrong here.
  EXPECT_EQ(friendlyTimeAt("2026-03-28T22:59:00Z", now), "yesterday");
}

TEST(RenderDates, FriendlyTimeUsesTheClock) {
  LocalZone zone("UTC0");
  std::time_t t = std::time(nullptr);
  std::tm now{};
  gmtime_r(&t, &now);
  // A June date five years back is past the 30-day limit on whatever day the test runs, so the
  // result stays the same even if midnight or New Year passes between the two clock reads.
  std::string stamp = std::to_string(now.tm_year + 1900 - 5) + "-06-15T12:00:00Z";
  EXPECT_EQ(friendlyTime(stamp), "Jun 15, " + std::to_string(now.tm_year + 1900 - 5));
}

TEST(RenderDates, ShortDateAndMonthName) {
  LocalZone zone("BRT3");
  const std::time_t now = utc(2026, 1, 1, 2, 0);  // still 2025 locally
  struct Case {
    const char* in;
    const char* want;
  };
  // The local year is still 2025, so dates of that year drop it and 2026-01-01 keeps it. Days are
  // checked against the calendar: 29 February passes in 2024 and comes back as given in 2025.
  const Case dates[] = {
      {"2025-11-30", "Nov 30"},
      {"2025-01-05", "Jan 5"},
      {"2026-01-01", "Jan 1, 2026"},
      {"2024-02-29", "Feb 29, 2024"},
      {"2026-02-30", "2026-02-30"},
      {"2025-02-29", "2025-02-29"},
      {"2025-13-01", "2025-13-01"},
      {"2025-00-10", "2025-00-10"},
      {"2025-11-00", "2025-11-00"},
      {"2025-11-3", "2025-11-3"},
      {"", ""},
      {"Nov 30", "Nov 30"},
  };
  for (const Case& c : dates) EXPECT_EQ(shortDateAt(c.in, now), c.want) << c.in;

  // The year needs four digits and the month two, from 01 to 12; other texts come back as given.
  const Case months[] = {
      {"2026-11", "November 2026"}, {"1999-01", "January 1999"},
      {"2026-12", "December 2026"}, {"2026-13", "2026-13"},
      {"2026-00", "2026-00"},       {"2026-1", "2026-1"},
      {"26-11", "26-11"},           {"", ""},
  };
  for (const Case& c : months) EXPECT_EQ(monthName(c.in), c.want) << c.in;
}

TEST(RenderDates, ShapeChecks) {
  // These checks look at the shape alone, so month 13 and day 99 pass. A caller that needs a real
  // date must check that separately.
  for (const char* s : {"2026-11", "2026-13", "0000-00"}) EXPECT_TRUE(isMonth(s)) << s;
  // One text begins with a full-width 2, which takes three bytes in UTF-8 and is not an ASCII
  // digit.
  for (const char* s : {"2026-1", "2026/11", "2026-11-01", "20261-1", "２026-11", "2026-1a", ""})
    EXPECT_FALSE(isMonth(s)) << s;
  for (const char* s : {"2026-02-30", "2026-11-30", "9999-99-99"}) EXPECT_TRUE(isDate(s)) << s;
  // "2026-1-030" has the right length and only the second hyphen is out of place, so a check of
  // length and characters alone would let it through.
  for (const char* s : {"2026-11-3", "2026-11-30T", "2026/11/30", "2026-11", "2026-1-030", ""})
    EXPECT_FALSE(isDate(s)) << s;
}

// ---- Text and layout ----

TEST(RenderLayout, DotAndBar) {
  Terms t;
  // Names are matched with their case, so "GROC" falls back to the same grey as an empty name.
  // Without colour the whole dot is left out with its space, and plain rows get no gap.
  EXPECT_EQ(dot(t.color, "groc"), ESC + "32m●" + ESC + "0m ");
  EXPECT_EQ(dot(t.color, "health"), ESC + "91m●" + ESC + "0m ");
  EXPECT_EQ(dot(t.color, "c16"), ESC + "33m●" + ESC + "0m ");
  EXPECT_EQ(dot(t.color, ""), ESC + "90m●" + ESC + "0m ");
  EXPECT_EQ(dot(t.color, "GROC"), ESC + "90m●" + ESC + "0m ");
  EXPECT_EQ(dot(t.plain, "groc"), "");

  const std::string dim = ESC + "2m", reset = ESC + "0m";
  // The filled part is the width times the share, halves rounded up, and the rest is drawn dim.
  EXPECT_EQ(bar(t.color, 10, "eat", 0.25),
            ESC + "33m" + "███" + reset + dim + "░░░░░░░" + reset);  // 2.5 rounds to 3
  // A part of zero length writes no colour codes either, so an empty or a full bar is a single
  // run.
  EXPECT_EQ(bar(t.color, 4, "eat", 0), dim + "░░░░" + reset);
  EXPECT_EQ(bar(t.color, 4, "eat", 1), ESC + "33m████" + reset);
  // The share is held between 0 and 1 for the length, but above 1 the bar also turns red, whatever
  // the category.
  EXPECT_EQ(bar(t.color, 4, "eat", 1.5), ESC + "31m████" + reset);  // over budget
  EXPECT_EQ(bar(t.color, 4, "nope", -2), dim + "░░░░" + reset);
  // A NaN, as from 0 divided by 0, must draw as empty: converting it to a whole number is
  // undefined.
  EXPECT_EQ(bar(t.color, 4, "eat", std::nan("")), dim + "░░░░" + reset);
  EXPECT_EQ(bar(t.color, 0, "eat", 0.5), "");
  EXPECT_EQ(bar(t.plain, 10, "eat", 0.5), "");

  std::ostringstream w;
  heading(w, t.color, "Budget");
  heading(w, t.plain, "Plain");
  EXPECT_EQ(w.str(), ESC + "1mBudget" + reset + "\nPlain\n");
}

TEST(RenderLayout, TextHelpers) {
  // Only the control bytes go. The printable rest of the sequence, "[31m", stays as harmless text.
  EXPECT_EQ(clean("a\x1b[31mb\x07"), "a[31mb");
  // The number is the greatest width, and 0 means no limit. Any run of blanks folds to one space
  // and the ends are trimmed.
  EXPECT_EQ(one("  Coffee\n\tat   the\x1b corner  ", 0), "Coffee at the corner");
  // The ellipsis counts towards the width: nine characters of text and the mark make ten.
  EXPECT_EQ(one("Coffee at the corner", 10), "Coffee at…");
  // The literal is split because "\xA0b" would be read as one longer hex escape.
  EXPECT_EQ(one("a\xC2\xA0\xC2\xA0"
                "b",
                10),
            "a b");  // no-break spaces fold too

  // "three four" has ten characters, one too many for this width, so each word gets its own line.
  EXPECT_EQ(wrapText("one two three four", 9, ""), "one two\nthree\nfour");
  EXPECT_EQ(wrapText("one two three", 10, "  "), "  one two\n  three");
  EXPECT_EQ(wrapText("  a  b ", 80, "> "), "> a b");
  // An empty text still yields one line, made of the indent alone.
  EXPECT_EQ(wrapText("", 10, "  "), "  ");
  // A word longer than the width is never cut; it stands on a line by itself.
  EXPECT_EQ(wrapText("incomprehensibilities ok", 5, ""), "incomprehensibilities\nok");
  // Each é is two bytes, so the text counts as 5 and not 3, and breaks at width 4.
  EXPECT_EQ(wrapText("é é", 4, ""), "é\né") << "bytes, not code points";

  // Blank texts are skipped, but the one chosen is returned with its own spaces.
  EXPECT_EQ(firstNonEmpty({"", "  ", " x ", "y"}), " x ");
  EXPECT_EQ(firstNonEmpty({"", "\t"}), "");
  EXPECT_EQ(firstNonEmpty({}), "");

  // Quotes are added only for a blank or a quote character in the text, and a double quote inside
  // gets a backslash. An empty text stays empty and does not become a pair of quotes.
  EXPECT_EQ(quoteArg("Groceries"), "Groceries");
  EXPECT_EQ(quoteArg("Eating out"), "\"Eating out\"");
  EXPECT_EQ(quoteArg("Mom's"), "\"Mom's\"");
  EXPECT_EQ(quoteArg("say \"hi\""), "\"say \\\"hi\\\"\"");
  EXPECT_EQ(quoteArg("a\tb"), "\"a\tb\"");
  EXPECT_EQ(quoteArg(""), "");

  jsonx::Array values{"text", jsonx::Value::number("12.50"), true, false, int64_t{7}, 2.5};
  // Numbers built from text keep it, so 12.50 does not shrink to 12.5.
  EXPECT_EQ(strList(values),
            (std::vector<std::string>{"text", "12.50", "true", "false", "7", "2.5"}));

  EXPECT_EQ(orList({}), "");
  EXPECT_EQ(orList({"a"}), "a");
  EXPECT_EQ(orList({"a", "b"}), "a or b");
  EXPECT_EQ(orList({"mine", "other", "all"}), "mine, other or all");

  // Blank and "none" in any case, with spaces around it, count as clearing. "0" and "null" are
  // ordinary values.
  for (const char* s : {"", "  ", "none", "NONE", " None ", "nOnE"}) EXPECT_TRUE(clears(s)) << s;
  for (const char* s : {"nones", "no ne", "0", "null"}) EXPECT_FALSE(clears(s)) << s;
}

// Prints to a stream of its own, so a comparison also sees trailing blanks and the last line end.
std::string render(const table& tb, const ui::Term& t) {
  std::ostringstream w;
  tb.print(w, t);
  return w.str();
}

TEST(RenderTable, PlainLayoutByteForByte) {
  Terms t;
  // The last list holds the right-aligned columns, counted from 0, so {1} is AMOUNT. A column is
  // as wide as its widest cell, here the nine characters of $1,234.00, with two spaces between
  // columns. Cells beyond the headings are dropped, and a short row simply ends early.
  table tb{{"DATE", "AMOUNT", "DESCRIPTION"},
           {{"Nov 30", "$12.50", "Coffee"},
            {"Nov 3", "$1,234.00", "Rent", "ignored extra cell"},
            {"Oct 1"}},
           {1}};
  EXPECT_EQ(render(tb, t.plain),
            "DATE       AMOUNT  DESCRIPTION\n"
            "Nov 30     $12.50  Coffee\n"
            "Nov 3   $1,234.00  Rent\n"
            "Oct 1\n");

  // A right-aligned last column is padded; nothing trails a line either way.
  table last{{"NAME", "N"}, {{"a", "1"}, {"bbbbbb", "22"}, {"c", ""}}, {1}};
  EXPECT_EQ(render(last, t.plain),
            "NAME     N\n"
            "a        1\n"
            "bbbbbb  22\n"
            "c\n");
}

TEST(RenderTable, ColourWideAndInvalidCells) {
  Terms t;
  const std::string dim = ESC + "2m", reset = ESC + "0m";
  // The codes add nine bytes to a word of four. If they were counted, the LEFT column would grow
  // from 4 to 13.
  const std::string red = ESC + "31mover" + reset;
  const std::string fffd = "\uFFFD";
  table tb{{"CAT", "LEFT", "NOTE"},
           {{"日本語", styled(t.color, &ui::Term::Red, "over"), "x"},
            {"\xff\xfe", "-$1", "y"},
            {"ab", "", ""}},
           {1}};
  // Colour codes do not widen a column; a wide character and a malformed byte
  // (shown as U+FFFD) count one column each.
  EXPECT_EQ(render(tb, t.color), dim + "CAT" + reset + "  " + dim + "LEFT" + reset + "  " + dim +
                                     "NOTE" + reset + "\n" + "日本語  " + red + "  x\n" + fffd +
                                     fffd + "   " + " -$1  y\n" + "ab\n");
  // Invalid bytes are replaced without colour as well, and the column widths match those of the
  // coloured table.
  table plain{{"CAT", "LEFT", "NOTE"}, {{"日本語", "over", "x"}, {"\xff\xfe", "-$1", "y"}}, {1}};
  EXPECT_EQ(render(plain, t.plain),
            "CAT  LEFT  NOTE\n"
            "日本語  over  x\n" +
                fffd + fffd + "    -$1  y\n");
}

TEST(RenderTable, NoRows) {
  Terms t;
  // With no rows the headings are still printed.
  EXPECT_EQ(render(table{{"A", "B"}, {}, {}}, t.plain), "A  B\n");
}

TEST(RenderLayout, PrintTwoColAndMoreLine) {
  Terms t;
  // Values start two spaces after the longest label, here at 6 + 2. "Café" is five bytes, so it
  // gets three spaces and its value sits one column left on screen.
  printTwoCol(t.plain, {{"Name", "Rent"}, {"Amount", "$1,200"}, {"", "x"}, {"Café", "yes"}});
  EXPECT_EQ(t.plainOut.str(),
            "Name    Rent\n"
            "Amount  $1,200\n"
            "        x\n"
            "Café   yes\n");  // labels are measured in bytes
  printTwoCol(t.color, {{"Id", "7"}, {"Next", "Dec 1"}});
  // Only the label is dimmed. The padding is worked out without the codes: "Id" gets 4 - 2 + 2
  // spaces.
  EXPECT_EQ(t.colorOut.str(),
            ESC + "2mId" + ESC + "0m    7\n" + ESC + "2mNext" + ESC + "0m  Dec 1\n");

  // A fresh pair, as the streams of t already hold the text compared above.
  Terms m;
  jsonx::Object page;
  // The cursor is cleaned before printing, so the escape byte vanishes and abc123 is left. The
  // literal is split so that the digits do not join the hex escape.
  page.set("nextCursor",
           "abc\x1b"
           "123");
  moreLine(m.plain, page, "50 expenses");
  moreLine(m.plain, jsonx::Object{}, "3 expenses");
  jsonx::Object last;
  // A null cursor counts like a missing one: there is no next page to point to.
  last.set("nextCursor", nullptr);
  moreLine(m.plain, last, "1 expense");
  EXPECT_EQ(m.plainOut.str(),
            "50 expenses · more: --cursor abc123 (or --all)\n"
            "3 expenses\n"
            "1 expense\n");
  moreLine(m.color, jsonx::Object{}, "3 expenses");
  EXPECT_EQ(m.colorOut.str(), ESC + "2m3 expenses" + ESC + "0m\n");
}

// ---- Content types ----

TEST(RenderContentType, FixedTableThenPlatformTable) {
  // Each line is a type followed by its extensions. Keys get a leading dot and lower case,
  // parameters after the semicolon are cut, and the first type listed for an extension wins.
  MimeTable platform = parseMimeTypes(
      "# comment line\n"
      "text/plain\t\ttxt text conf\n"
      "application/pdf pdf\n"
      "image/svg+xml;charset=x svg svgz   # trailing comment\n"
      "application/x-empty\n"
      "text/x-first dup\n"
      "text/x-second dup\n"
      "text/upper   TIFF\n");
  EXPECT_EQ(platform.at(".txt"), "text/plain");
  EXPECT_EQ(platform.at(".svgz"), "image/svg+xml");
  EXPECT_EQ(platform.at(".dup"), "text/x-first");
  EXPECT_EQ(platform.at(".tiff"), "text/upper");
  EXPECT_FALSE(platform.contains(".empty"));

  struct Case {
    const char* path;
    const char* want;
  };
  // Only the text after the last dot of the last path part counts, in either case, and both
  // slashes end a directory. So archive.tar.gz is looked up as .gz, which neither table here
  // knows. Types missing from the platform table above, such as image/jpeg, come from the fixed
  // one.
  const Case cases[] = {
      {"statement.PDF", "application/pdf"},
      {"/tmp/a.csv", "text/csv"},
      {"C:\\Users\\me\\data.JSON", "application/json"},
      {"photo.jpg", "image/jpeg"},
      {"photo.Jpeg", "image/jpeg"},
      {"x.png", "image/png"},
      {"x.heic", "image/heic"},
      {"book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"book.xls", "application/vnd.ms-excel"},
      {"x.webp", "image/webp"},
      {"notes.txt", "text/plain"},
      {"logo.svg", "image/svg+xml"},
      {"archive.tar.gz", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"dir.d/README", "application/octet-stream"},  // the dot is not in the file name
      {"dir.d\\README", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(contentTypeOf(c.path, platform), c.want) << c.path;
}

TEST(RenderContentType, SystemTable) {
  EXPECT_EQ(contentTypeOf("a.pdf"), "application/pdf");
  EXPECT_EQ(contentTypeOf("a.TXT"), "text/plain");
  EXPECT_EQ(contentTypeOf("a.html"), "text/html");
  EXPECT_EQ(contentTypeOf("a.no-such-extension"), "application/octet-stream");
  // What this table holds depends on the machine, so only the form of its entries is checked.
  for (const auto& [ext, type] : systemMimeTypes()) {
    EXPECT_TRUE(ext.starts_with('.')) << ext;
    EXPECT_EQ(type.find(';'), std::string::npos) << type;
  }
}

}  // namespace
}  // namespace budgora::cmd
