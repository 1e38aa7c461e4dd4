// What the login commands print: the signed-in line and the setup check, both
// read from what the service answered.
#include <fmt/format.h>

#include "cmd/login/login.h"
#include "format/format.h"

namespace budgora::cmd::login {

namespace {

// The e-mail for people: "—" when it is blank or not a text.
std::string emailText(const jsonx::Value& email) {
  const std::string* s = email.asString();
  std::string clean = s ? ui::CleanLine(*s) : std::string();
  // Tested after cleaning, so a text that cleaning leaves empty or with spaces alone gets the dash
  // too.
  return clean.find_first_not_of(' ') == std::string::npos ? "—" : clean;
}

// whoamiDoc leaves tools_total null when the tools request gave no answer. An answer with an empty
// list sets it to 0, which is not null and so is reported as a count.
std::string toolsText(const jsonx::Value& doc) {
  if (jsonx::IsNull(doc, "tools_total")) return "unknown (the server did not answer)";
  return fmt::format("{} of {} available", jsonx::Str(doc, "tools_available"),
                     jsonx::Str(doc, "tools_total"));
}

// Gathers the rows first and writes them once, because the box is drawn around the complete list
// of lines.
void printColor(const ui::Term& t, const jsonx::Value& doc) {
  constexpr int kLabel = 12;
  std::vector<std::string> lines;
  auto row = [&](std::string_view label, const cell& value) {
    lines.push_back(ui::Pad(t.Dim(label), kLabel) + value.str());
  };
  auto dim = [&](const cell& c) { return styled(t, &ui::Term::Dim, c); };
  row("Email", styled(t, &ui::Term::Bold, emailText(jsonx::Get(doc, "email"))));
  row("Currency", jsonx::Str(doc, "main_currency"));
  // The connection is null when its request failed or no item was marked current; the row is then
  // left out.
  if (jsonx::Obj(doc, "connection")) {
    cell v(jsonx::Str(doc, "connection", "app_name"));
    // The date is added only if it came as a text, so a connection without one still shows its app
    // name.
    if (const std::string* created = jsonx::Get(doc, "connection", "created_at").asString())
      v += dim(" · connected " + friendlyTime(*created));
    row("Connection", v);
  }
  row("Tools", toolsText(doc));
  row("Server", dim(jsonx::Str(doc, "api_url")));
  const std::string store = jsonx::Str(doc, "credential_store");
  // Only this one store name is put into words for people; another name is shown as it is.
  row("Login in", dim(store == "os-keyring" ? "your system keychain" : store));
  row("Updates", dim(jsonx::Str(doc, "auto_update")));
  t.Write(t.Box("Budgora account", lines));
}

// The same facts as printColor without styling. Each label is filled up with spaces to 18
// characters so that the values line up; a new label has to keep that width. Times and the store
// name appear here as the document holds them, not in the friendlier form of the coloured view.
void printPlain(const ui::Term& t, const jsonx::Value& doc) {
  t.Println("Email:            " + emailText(jsonx::Get(doc, "email")));
  t.Println("Main currency:    " + ui::CleanLine(jsonx::Str(doc, "main_currency")));
  if (jsonx::Obj(doc, "connection"))
    t.Println(ui::CleanLine(fmt::format("Connection:       {} (connected {})",
                                        jsonx::Str(doc, "connection", "app_name"),
                                        jsonx::Str(doc, "connection", "created_at"))));
  t.Println("Assistant tools:  " + toolsText(doc));
  t.Println("API URL:          " + ui::CleanLine(jsonx::Str(doc, "api_url")));
  t.Println("Credential store: " + jsonx::Str(doc, "credential_store"));
  t.Println("Auto update:      " + jsonx::Str(doc, "auto_update"));
}

}  // namespace

// The unused lookups parameter gives this function the shape of a kit::view, as in printWhoami.
void printLoggedIn(const kit::screen& s, const jsonx::Value& me, const kit::lookups&) {
  const ui::Term& t = s.out();
  std::string who = ui::CleanLine(jsonx::Str(me, "user", "email"));
  // An account without an e-mail still gets a full sentence.
  if (who.empty()) who = "your Budgora account";
  if (!t.Color) {
    t.Println("Logged in as " + who);
  } else {
    // The hint about what to do next belongs to the coloured form; plain output is the single line
    // above.
    t.Println(t.Success("Logged in as " + t.Bold(who)));
    t.Println("  " + t.Dim("Next: ") + t.Accent("budgora home") + t.Dim(" shows this month; ") +
              t.Accent("budgora guide") + t.Dim(" explains the rest."));
  }
  t.Flush();
}

void printWhoami(const kit::screen& s, const jsonx::Value& doc, const kit::lookups&) {
  if (s.out().Color)
    printColor(s.out(), doc);
  else
    printPlain(s.out(), doc);
  s.out().Flush();
}

}  // namespace budgora::cmd::login
