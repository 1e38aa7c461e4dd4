/*
 * Tests the stored form of login credentials and the errors around it. Times are formatted and
 * parsed on their own first, because the credentials' JSON carries two of them. Credentials are
 * then written in compact and indented form and decoded again. Failures fall into kinds that a
 * caller can tell apart: no credentials, unreadable credentials, no keyring, or another keyring
 * error.
 */
#include <gtest/gtest.h>

#include "store/store.h"

namespace budgora::store {
namespace {

using namespace std::chrono;

Time at(int y, unsigned mo, unsigned d, int h, int mi, int s, int64_t ns = 0) {
  // Counts from the epoch in UTC with no time zone involved; the cast brings the sum to the
  // resolution of Time, which the tests need to be nanoseconds.
  return time_point_cast<Time::duration>(sys_days(year(y) / month(mo) / day(d)) + hours(h) +
                                         minutes(mi) + seconds(s) + nanoseconds(ns));
}

TEST(TimeFormTest, FormatTrimsTheFraction) {
  struct Case {
    Time t;
    std::string want;
  };
  // Trailing zeros go and leading ones stay: 120'000 ns is written ".00012", and a zero fraction
  // loses its dot too. The 1969 row lies 0.75 s before the epoch, so the seconds must round down
  // to 59 and leave .25, not round towards zero.
  const Case cases[] = {
      {at(2026, 12, 3, 19, 14, 35, 500'000'000), "2026-12-03T19:14:35.5Z"},
      {at(2026, 12, 3, 19, 14, 35), "2026-12-03T19:14:35Z"},
      {at(2026, 1, 9, 4, 5, 6, 123'456'789), "2026-01-09T04:05:06.123456789Z"},
      {at(2026, 1, 9, 4, 5, 6, 120'000), "2026-01-09T04:05:06.00012Z"},
      {at(2024, 2, 29, 23, 59, 59, 1), "2024-02-29T23:59:59.000000001Z"},
      {Time{}, "1970-01-01T00:00:00Z"},
      {at(1969, 12, 31, 23, 59, 59, 250'000'000), "1969-12-31T23:59:59.25Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTime(c.t), c.want);
}

TEST(TimeFormTest, ParseReadsFractionsAndOffsets) {
  struct Case {
    std::string text;
    Time want;
  };
  // The offset is subtracted to reach UTC: 21:14:35+02:00 is 19:14:35, and 14:44:35.25-04:30 is
  // 19:14:35.25. At 00:30 with +01:00 this moves the date back a day.
  const Case cases[] = {
      {"2026-12-03T19:14:35.5Z", at(2026, 12, 3, 19, 14, 35, 500'000'000)},
      {"2026-12-03T19:14:35Z", at(2026, 12, 3, 19, 14, 35)},
      {"2026-12-03t19:14:35z", at(2026, 12, 3, 19, 14, 35)},
      {"2026-12-03T21:14:35+02:00", at(2026, 12, 3, 19, 14, 35)},
      {"2026-12-03T14:44:35.25-04:30", at(2026, 12, 3, 19, 14, 35, 250'000'000)},
      {"2026-12-03T00:30:00+01:00", at(2026, 12, 2, 23, 30, 0)},
      {"2026-01-09T04:05:06.123456789Z", at(2026, 1, 9, 4, 5, 6, 123'456'789)},
      // Digits past the ninth are beyond the clock's resolution.
      {"2026-01-09T04:05:06.1234567891Z", at(2026, 1, 9, 4, 5, 6, 123'456'789)},
  };
  for (const auto& c : cases) {
    auto t = parseTime(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error().message();
    EXPECT_EQ(*t, c.want) << c.text;
  }
  // Each text misses by one detail: no offset, a blank for "T", a day that does not exist, an hour
  // of 24, a dot without digits, an offset without a colon or something after the end.
  for (std::string bad :
       {"", "2026-12-03", "2026-12-03T19:14:35", "2026-12-03 19:14:35Z", "2026-13-03T19:14:35Z",
        "2026-02-30T19:14:35Z", "2026-12-03T24:00:00Z", "2026-12-03T19:60:00Z",
        "2026-12-03T19:14:35.Z", "2026-12-03T19:14:35+0200", "2026-12-03T19:14:35Z ",
        "2026-12-03T19:14:35+02:00x", "26-12-03T19:14:35Z", "2026-12-03T19:14:35+24:00"}) {
    auto t = parseTime(bad);
    EXPECT_FALSE(t) << "accepted \"" << bad << "\"";
  }
}

TEST(TimeFormTest, RoundTripKeepsNanoseconds) {
  // 10 ns needs leading zeros in the fraction (".00000001"), and 999'999'999 uses all nine digits.
  for (int64_t ns : {0LL, 1LL, 999'999'999LL, 500'000'000LL, 10LL}) {
    Time t = at(2031, 7, 4, 12, 0, 0, ns);
    auto back = parseTime(formatTime(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t) << formatTime(t);
  }
}

Credentials sample() {
  Credentials c;
  c.APIURL = "https://api.example.test";
  c.ClientID = "cli-123";
  // Quotes and a backslash in the token make sure that values are escaped when written and
  // restored when read.
  c.AccessToken = "at-\"quoted\"\\";
  c.AccessExpiresAt = at(2026, 12, 3, 19, 14, 35, 500'000'000);
  c.RefreshToken = "rt-456";
  c.Email = "ana@example.test";
  c.StoredAt = at(2026, 12, 3, 18, 14, 35);
  return c;
}

TEST(CredentialsTest, JSONInFieldOrder) {
  Credentials c = sample();
  EXPECT_EQ(c.json(),
            R"({"api_url":"https://api.example.test","client_id":"cli-123",)"
            R"("access_token":"at-\"quoted\"\\","access_expires_at":"2026-12-03T19:14:35.5Z",)"
            R"("refresh_token":"rt-456","email":"ana@example.test",)"
            R"("stored_at":"2026-12-03T18:14:35Z"})");
  // An empty e-mail address is left out of the document instead of being written as "".
  c.Email.clear();
  // Keys follow the field order, not the alphabetical order used for command output.
  EXPECT_EQ(c.json(true),
            "{\n"
            "  \"api_url\": \"https://api.example.test\",\n"
            "  \"client_id\": \"cli-123\",\n"
            "  \"access_token\": \"at-\\\"quoted\\\"\\\\\",\n"
            "  \"access_expires_at\": \"2026-12-03T19:14:35.5Z\",\n"
            "  \"refresh_token\": \"rt-456\",\n"
            "  \"stored_at\": \"2026-12-03T18:14:35Z\"\n"
            "}");
}

TEST(CredentialsTest, DecodeRoundTripsBothForms) {
  for (bool indent : {false, true}) {
    auto back = decode(sample().json(indent));
    ASSERT_TRUE(back) << back.error().message();
    // Compares whole records, so a field lost on the way, including either time, shows up here.
    EXPECT_EQ(*back, sample());
  }
}

TEST(CredentialsTest, DecodeCases) {
  struct Case {
    std::string input;
    enum { Ok, None, Unreadable } want;
  };
  // Either token alone is enough. An object without a non-empty token counts as no credentials,
  // and so does null, while other non-objects are unreadable. Unknown members and a null e-mail
  // address do no harm, but a token or time of the wrong type does.
  const Case cases[] = {
      {"{}", Case::None},
      {"null", Case::None},
      {R"({"access_token":"","refresh_token":""})", Case::None},
      {R"({"access_token":"a"})", Case::Ok},
      {R"({"refresh_token":"r","extra":{"x":[1,2]},"email":null})", Case::Ok},
      {"not json", Case::Unreadable},
      {"", Case::Unreadable},
      {"[]", Case::Unreadable},
      {R"({"access_token":5})", Case::Unreadable},
      {R"({"access_token":"a","access_expires_at":"tomorrow"})", Case::Unreadable},
      {R"({"access_token":"a","stored_at":17})", Case::Unreadable},
  };
  for (const auto& c : cases) {
    auto r = decode(c.input);
    switch (c.want) {
      case Case::Ok:
        EXPECT_TRUE(r) << c.input << ": " << r.error().message();
        break;
      case Case::None:
        ASSERT_FALSE(r) << c.input;
        // The kind is tested with is() and not only by message, since callers need to tell "not
        // logged in" from damaged data.
        EXPECT_TRUE(r.error().is(ErrNoCredentials)) << c.input;
        EXPECT_EQ(r.error().message(), "no stored credentials");
        break;
      case Case::Unreadable:
        ASSERT_FALSE(r) << c.input;
        EXPECT_FALSE(r.error().is(ErrNoCredentials)) << c.input;
        EXPECT_TRUE(r.error().message().starts_with("stored credentials are unreadable: "))
            << r.error().message();
        // The cause must exist before the next check reads its message, which has to follow the
        // prefix word for word.
        ASSERT_NE(r.error().cause(), nullptr);
        EXPECT_EQ(r.error().message(),
                  "stored credentials are unreadable: " + r.error().cause()->message());
        break;
    }
  }
}

TEST(KeyringErrorTest, MapsMissingKeyringsAndWrapsTheRest) {
  struct Case {
    std::string text;
    bool noKeyring;
  };
  // The text alone decides the kind. A locked collection or an absent secret means that a keyring
  // did answer, so those rows stay ordinary keyring errors.
  const Case cases[] = {
      {"Could not connect: No such file or directory", true},
      {"GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name "
       "org.freedesktop.secrets was not provided by any .service files",
       true},
      {"Cannot autolaunch D-Bus without X11 $DISPLAY", true},
      {"the Secret Service is not running", true},
      {"dbus: connection closed", true},
      {"Cannot create an item in a locked collection", false},
      {"secret not found in keyring", false},
  };
  for (const auto& c : cases) {
    Err e = keyringError(Err(c.text));
    EXPECT_EQ(e.is(ErrNoKeyring), c.noKeyring) << c.text;
    // Whichever kind is chosen, the original text follows the prefix unchanged, so no detail is
    // lost.
    EXPECT_EQ(e.message(), (c.noKeyring ? "no OS keyring available: " : "keyring: ") + c.text);
  }
}

}  // namespace
}  // namespace budgora::store
