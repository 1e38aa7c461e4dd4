/*
 * Prints the service's answers for the file commands: the listing, one file's details, the storage
 * totals and the text versions. The printers take no lookups, so the commands ask for none. Small
 * helpers settle how absent values look: a dash for missing text, an empty string for a missing
 * total, and zero for a missing size.
 */
#include <fmt/format.h>

#include "cmd/files/files.h"

namespace budgora::cmd::files {
namespace {

std::string orDash(std::string_view s) { return s.empty() ? "—" : std::string(s); }

// Reads a size leniently: it stops at the first character that is not a digit and returns what it
// has, so "12.5" gives 12 and an empty field gives 0.
int64_t bytesOf(const jsonx::Value& doc, const char* key) {
  const std::string text = jsonx::Str(doc, key);
  int64_t n = 0;
  for (char c : text) {
    // The bound is tested before multiplying, so n * 10 + 9 still fits in an int64_t. A longer
    // number returns the digits read so far instead of overflowing.
    if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10) return n;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string totalOf(const jsonx::Value& doc) {
  const jsonx::Value& total = jsonx::Get(doc, "total");
  // An empty result lets the listing show a dash through orDash rather than a currency without an
  // amount.
  if (total.isNull() || jsonx::Str(total, "amount").empty()) return "";
  return money(jsonx::Str(total, "amount"), jsonx::Str(total, "currency"));
}

}  // namespace

void printList(const kit::screen& s, const jsonx::Value& page, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(page, "items");
  if (items.empty()) {
    s.info("No files match.");
    return;
  }
  const ui::Term& t = s.out();
  // Columns count from zero, so 4 and 5 are TOTAL and SIZE. Moving a column means changing the
  // headers, these indexes and the row built below together.
  table tb{.headers = {"NAME", "TYPE", "DATE", "ISSUER", "TOTAL", "SIZE", "STATUS", "ID"},
           .rows = {},
           .right = {4, 5}};
  for (const jsonx::Value& d : items) {
    std::string status = jsonx::Str(d, "status");
    const std::string text = jsonx::Str(d, "textStatus");
    // The text's state is added only when the file itself is ready but its text is not: "ready"
    // with a text status of "failed" shows as "ready/text failed".
    if (status == "ready" && text != "ready") status += "/text " + text;
    const std::string issuer = jsonx::Str(d, "issuer");
    tb.rows.push_back({one(firstNonEmpty({jsonx::Str(d, "title"), jsonx::Str(d, "filename")}), 34),
                       orDash(jsonx::Str(d, "docType")), orDash(jsonx::Str(d, "docDate")),
                       issuer.empty() ? "—" : one(issuer, 18), orDash(totalOf(d)),
                       byteSize(bytesOf(d, "size")), status, kit::idCell(t, jsonx::Str(d, "id"))});
  }
  tb.print(s.stream(), t);
  // The rows are flushed before moreLine writes, so the paging line comes after the table.
  s.flush();
  s.moreLine(page, "");
  t.Flush();
}

void printDocument(const kit::screen& s, const jsonx::Value& d, const kit::lookups&) {
  std::vector<std::pair<std::string, cell>> rows;
  rows.emplace_back("Name", jsonx::Str(d, "filename"));
  rows.emplace_back("Title", orDash(jsonx::Str(d, "title")));
  rows.emplace_back("Type", orDash(jsonx::Str(d, "docType")) + " · " + jsonx::Str(d, "format"));
  rows.emplace_back("Date", orDash(jsonx::Str(d, "docDate")));
  rows.emplace_back("Issuer", orDash(jsonx::Str(d, "issuer")));
  if (!jsonx::Get(d, "total").isNull())
    rows.emplace_back("Total",
                      money(jsonx::Str(d, "total", "amount"), jsonx::Str(d, "total", "currency")));
  // Two different sizes: the original's, then what the stored copy takes up.
  rows.emplace_back("Size", byteSize(bytesOf(d, "size")) + " (stored " +
                                byteSize(bytesOf(d, "storedSize")) + ")");
  rows.emplace_back("Status", jsonx::Str(d, "status") + " · text " + jsonx::Str(d, "textStatus"));
  rows.emplace_back("Pages", orDash(jsonx::Str(d, "pages")));
  rows.emplace_back("Added", jsonx::Str(d, "createdAt"));
  rows.emplace_back("ID", jsonx::Str(d, "id"));
  s.twoCol(rows);
}

void printStatus(const kit::screen& s, const jsonx::Value& a, const kit::lookups&) {
  s.twoCol({
      {"Files", cell(jsonx::Str(a, "count"))},
      {"Stored", cell(byteSize(bytesOf(a, "storedSize")) + " (originals " +
                      byteSize(bytesOf(a, "totalSize")) + ")")},
      {"Formats",
       cell(fmt::format("{}", fmt::join(strList(jsonx::List(a, "limits", "formats")), ", ")))},
      {"Max size", cell(byteSize(bytesOf(jsonx::Get(a, "limits"), "maxFileBytes")))},
  });
}

void printTexts(const kit::screen& s, const jsonx::Value& doc, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(doc, "items");
  if (items.empty()) {
    s.info("No text is ready for these files (see `budgora files show <id>`).");
    return;
  }
  const ui::Term& t = s.out();
  bool first = true;
  for (const jsonx::Value& i : items) {
    // Puts a blank line between texts, with none before the first or after the last.
    if (!first) t.Println();
    first = false;
    t.Println(t.Bold(
        ui::CleanLine("=== " + jsonx::Str(i, "filename") + " (" + jsonx::Str(i, "id") + ") ===")));
    std::string text = clean(jsonx::Str(i, "text"));
    // Println ends the line itself, so one final newline is dropped. Just one goes: a text ending
    // in two keeps a blank line at its end.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    t.Println(text);
  }
  t.Flush();
}

}  // namespace budgora::cmd::files
