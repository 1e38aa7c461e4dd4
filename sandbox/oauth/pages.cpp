/*
 * Builds the HTML shown in the browser during sign-in. Both public functions compose a body
 * fragment and pass it to one shared frame that adds the head and the styles. Values handed in by
 * callers are escaped on their way into the markup. The consent form posts back to the
 * authorization endpoint, whose POST handler reads the field names used here.
 */
#include "sandbox/oauth/pages.h"

#include "sandbox/http/router.h"

namespace budgora::sandbox {
namespace {

// Escapes `title` but inserts `inner` as it is, so callers must escape each value they put into
// it.
std::string page(const std::string& title, const std::string& inner) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         htmlEscape(title) +
         "</title>\n<style>\n"
         "body{font-family:system-ui,sans-serif;max-width:32rem;margin:4rem auto;padding:0 1rem;"
         "color:#1f2933}\n"
         "form{display:flex;gap:1rem;margin-top:2rem}\n"
         "button{font:inherit;padding:.6rem 1.4rem;border-radius:.4rem;border:1px solid #9aa5b1;"
         "background:#fff;cursor:pointer}\n"
         "button.allow{background:#1f6feb;border-color:#1f6feb;color:#fff}\n"
         ".muted{color:#616e7c}\n</style>\n</head>\n<body>\n" +
         inner + "</body>\n</html>\n";
}

}  // namespace

std::string consentPage(const std::string& clientName, const std::string& email,
                        const std::string& requestId) {
  const std::string name = htmlEscape(clientName.empty() ? "An unnamed application" : clientName);
  // A browser sends only the button that was pressed, so `decision` arrives as allow or deny, the
  // two values decide accepts.
  return page(
      "Budgora: allow access?",
      "<h1>Allow &ldquo;" + name +
          "&rdquo; to use your Budgora account?</h1>\n"
          "<p>Signed in as <strong>" +
          htmlEscape(email) +
          "</strong>.</p>\n"
          "<p>&ldquo;" +
          name +
          "&rdquo; will be able to read and change your budget, expenses and the rest of "
          "your Budgora data until you disconnect it under Account &gt; Connected apps.</p>\n"
          "<form method=\"post\" action=\"/oauth/authorize\">\n"
          "<input type=\"hidden\" name=\"request_id\" value=\"" +
          htmlEscape(requestId) +
          "\">\n"
          "<button class=\"allow\" type=\"submit\" name=\"decision\" value=\"allow\">Allow"
          "</button>\n"
          "<button type=\"submit\" name=\"decision\" value=\"deny\">Deny</button>\n"
          "</form>\n"
          "<p class=\"muted\">Only allow applications you started yourself.</p>\n");
}

std::string messagePage(const std::string& title, const std::string& message) {
  return page("Budgora",
              "<h1>" + htmlEscape(title) + "</h1>\n<p>" + htmlEscape(message) + "</p>\n");
}

}  // namespace budgora::sandbox
