// The page the loopback server shows in the browser after the redirect.
#include <string>

#include "auth/oauth.h"

namespace budgora::auth {
namespace {

// Builds a small HTML document around a title and a message, putting both through the escaper
// before they go between tags, so that markup characters in either show as plain text. The escaper
// reads its input once, byte by byte, so an ampersand it has just written is not escaped again:
// R&D becomes R&amp;D.
std::string escapeHTML(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string pageHTML(std::string_view title, std::string_view message) {
  std::string p;
  p += "<!doctype html>\n";
  p += "<html lang=\"en\">\n";
  p += "<head>\n";
  p += "<meta charset=\"utf-8\">\n";
  p += "<title>Budgora CLI</title>\n";
  p += "<style>body{font-family:system-ui,sans-serif;max-width:32rem;margin:4rem auto;"
       "padding:0 1rem;color:#1f2933}</style>\n";
  p += "</head>\n";
  p += "<body>\n";
  // The title and the message are the only variable parts; every other line is fixed text.
  p += "<h1>" + escapeHTML(title) + "</h1>\n";
  p += "<p>" + escapeHTML(message) + "</p>\n";
  p += "<p>You can close this tab and return to your terminal.</p>\n";
  p += "</body>\n";
  p += "</html>\n";
  return p;
}

}  // namespace budgora::auth
