// How failed answers are read: API errors, OAuth errors and plain bodies.
#include <gtest/gtest.h>

#include "auth/oauth.h"

namespace budgora::auth {
namespace {

// Builds a header set holding a single Retry-After, so that a table row can state it inline.
httpclient::Headers retryAfter(std::string v) {
  httpclient::Headers h;
  h.set("Retry-After", v);
  return h;
}

// One row: status, body and headers go into ParseHTTPError, and the remaining fields are what must
// come out.
struct HTTPCase {
  const char* name;
  int status;
  std::string body;
  httpclient::Headers headers;
  std::string code;
  std::string detail;
  // Seconds to wait; 0 when the header is absent, negative or a date.
  int retryAfter;
  // The result of error(): the detail if there is one, else the status's reason phrase. A code
  // alone does not show, so a 404 with only NOT_FOUND reads "Not Found".
  std::string text;
};

// The rows fix an order of preference. The text comes from error.message, then detail, then
// message, trimmed, and a blank one counts as absent. A top-level reason_code beats error.code.
// One member of the wrong type discards the whole group read with it: with "reason_code": 5 even
// the valid "invalid_request" is lost, while detail still comes through.
TEST(ParseHTTPError, BodyShapes) {
  const HTTPCase cases[] = {
      {"api error object",
       400,
       R"({"error": {"code": "VALIDATION", "message": " bad date "}})",
       {},
       "VALIDATION",
       "bad date",
       0,
       "bad date"},
      {"api error code only",
       404,
       R"({"error": {"code": "NOT_FOUND"}})",
       {},
       "NOT_FOUND",
       "",
       0,
       "Not Found"},
      {"api error message only",
       409,
       R"({"error": {"message": "stale"}})",
       {},
       "",
       "stale",
       0,
       "stale"},
      {"oauth error",
       400,
       R"({"error": "invalid_grant", "error_description": "used"})",
       {},
       "invalid_grant",
       "used",
       0,
       "used"},
      {"reason_code replaces code",
       403,
       R"({"error": {"code": "FORBIDDEN", "message": "no"}, "reason_code": "BGCHAT_AUTH_REQUIRED"})",
       {},
       "BGCHAT_AUTH_REQUIRED",
       "no",
       0,
       "no"},
      {"plain detail",
       422,
       R"({"detail": "  amount is required\n"})",
       {},
       "",
       "amount is required",
       0,
       "amount is required"},
      {"plain message",
       503,
       R"({"message": "maintenance"})",
       {},
       "",
       "maintenance",
       0,
       "maintenance"},
      {"detail before message", 400, R"({"detail": "d", "message": "m"})", {}, "", "d", 0, "d"},
      {"blank error message falls back to detail",
       400,
       R"({"error": {"code": "X", "message": "   "}, "detail": "from detail"})",
       {},
       "X",
       "from detail",
       0,
       "from detail"},
      {"empty error object is ignored",
       400,
       R"({"error": {}, "message": "m"})",
       {},
       "",
       "m",
       0,
       "m"},
      {"error object with a non-text code",
       400,
       R"({"error": {"code": 7, "message": "x"}})",
       {},
       "",
       "",
       0,
       "Bad Request"},
      {"member of another type skips the codes",
       400,
       R"({"error": "invalid_request", "reason_code": 5, "detail": "kept"})",
       {},
       "",
       "kept",
       0,
       "kept"},
      {"html body", 500, "<html><body>oops</body></html>", {}, "", "", 0, "Internal Server Error"},
      {"empty body", 502, "", {}, "", "", 0, "Bad Gateway"},
      {"json array", 400, R"(["error"])", {}, "", "", 0, "Bad Request"},
      {"trailing garbage is not an object",
       400,
       R"({"detail": "x"} junk)",
       {},
       "",
       "",
       0,
       "Bad Request"},
      {"retry-after seconds", 429, R"({"error": "slow_down"})", retryAfter(" 12 "), "slow_down", "",
       12, "Too Many Requests"},
      {"retry-after date ignored", 429, "", retryAfter("Wed, 21 Oct 2015 07:28:00 GMT"), "", "", 0,
       "Too Many Requests"},
      {"retry-after negative ignored", 503, "", retryAfter("-5"), "", "", 0, "Service Unavailable"},
      {"unknown status has a text", 599, "", {}, "", "", 0, "HTTP 599"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HTTPError h = ParseHTTPError(c.status, c.headers, c.body);
    EXPECT_EQ(h.Status, c.status);
    EXPECT_EQ(h.Code, c.code);
    EXPECT_EQ(h.Detail, c.detail);
    EXPECT_EQ(h.RetryAfter, c.retryAfter);
    // The body is kept byte for byte, even where the detail taken from it was trimmed or it is not
    // JSON at all.
    EXPECT_EQ(h.Body, c.body);
    EXPECT_EQ(h.error(), c.text);
  }
}

// Both ways in must apply the limit: ParseHTTPError given a string, and ReadHTTPError given a
// whole response.
TEST(ParseHTTPError, KeepsAtMost64KiBOfTheBody) {
  std::string big(200 * 1024, 'x');
  HTTPError h = ParseHTTPError(500, {}, big);
  EXPECT_EQ(h.Body.size(), kMaxErrorBody);

  httpclient::Response r;
  r.status = 400;
  // The object takes 19 bytes and the padding 102400, so the cut at 65536 falls among the spaces.
  // With the padding in front, the cut would remove the object itself.
  r.body = R"({"detail": "first"})" + std::string(100 * 1024, ' ');
  HTTPError read = ReadHTTPError(r);
  EXPECT_EQ(read.Body.size(), kMaxErrorBody);
  // Cut at 64 KiB, the body is still a whole JSON object followed by spaces.
  EXPECT_EQ(read.Detail, "first");
}

// A 401 asks for sign-in whatever its code. A 403 does so just for BGCHAT_AUTH_REQUIRED, and that
// same code under status 400 does not count.
TEST(HTTPError, AuthRequired) {
  struct {
    int status;
    const char* code;
    bool want;
  } cases[] = {
      {401, "", true},  {401, "ANYTHING", true},   {403, "BGCHAT_AUTH_REQUIRED", true},
      {403, "", false}, {403, "FORBIDDEN", false}, {400, "BGCHAT_AUTH_REQUIRED", false},
      {302, "", false},
  };
  for (const auto& c : cases) {
    // Aggregate initialization: the values follow the declared order of the members (status, code,
    // detail, retry-after, body), so reordering the struct changes what these rows mean.
    HTTPError h{c.status, c.code, "", 0, ""};
    EXPECT_EQ(h.AuthRequired(), c.want) << c.status << " " << c.code;
  }
}

// Wrapping puts a prefix and ": " before the text but keeps the typed error inside, so a caller
// can still read the status and the retry delay after several layers have added context.
TEST(HTTPError, TravelsInsideWrappedErrors) {
  Err e = Err::wrapf("code exchange failed", asErr(HTTPError{429, "", "slow", 12, ""}));
  EXPECT_EQ(e.message(), "code exchange failed: slow");
  const HTTPError* h = e.as<HTTPError>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Status, 429);
  EXPECT_EQ(h->RetryAfter, 12);
  // The lookup goes by type: asking for an error type that is not inside gives null.
  EXPECT_EQ(e.as<OAuthError>(), nullptr);
}

// An OAuth error is recognized when "error" is a non-empty string. A missing or null description
// becomes empty, but one of another type (3) rejects the whole body, and so does the API's own
// form, where "error" is an object.
TEST(ParseOAuthError, BodyShapes) {
  struct {
    const char* name;
    std::string body;
    bool found;
    std::string code, description;
  } cases[] = {
      {"code and description", R"({"error": "invalid_grant", "error_description": "expired"})",
       true, "invalid_grant", "expired"},
      {"code only", R"({"error": "access_denied"})", true, "access_denied", ""},
      {"null description", R"({"error": "invalid_client", "error_description": null})", true,
       "invalid_client", ""},
      {"empty code", R"({"error": ""})", false, "", ""},
      {"api error object", R"({"error": {"code": "VALIDATION", "message": "m"}})", false, "", ""},
      {"description of another type", R"({"error": "x", "error_description": 3})", false, "", ""},
      {"not an object", R"("invalid_grant")", false, "", ""},
      {"not json", "invalid_grant", false, "", ""},
      {"no error member", R"({"detail": "x"})", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = parseOAuthError(400, c.body);
    ASSERT_EQ(o.has_value(), c.found);
    // Rows that expect no error have nothing more to compare; going on would dereference an empty
    // optional.
    if (!o) continue;
    EXPECT_EQ(o->Status, 400);
    EXPECT_EQ(o->Code, c.code);
    EXPECT_EQ(o->Description, c.description);
  }
}

// The text is the code, followed by ": " and the description if there is one. The status does not
// appear in it, as the row with 400 shows.
TEST(OAuthError, Text) {
  EXPECT_EQ((OAuthError{0, "access_denied", ""}).error(), "access_denied");
  EXPECT_EQ((OAuthError{400, "invalid_grant", "used twice"}).error(), "invalid_grant: used twice");
  Err e = asErr(OAuthError{0, "access_denied", "the user said no"});
  EXPECT_EQ(e.message(), "access_denied: the user said no");
  ASSERT_NE(e.as<OAuthError>(), nullptr);
  EXPECT_EQ(e.as<OAuthError>()->Code, "access_denied");
}

}  // namespace
}  // namespace budgora::auth
