/*
 * Lays out text for the terminal: coloured cells, wrapped paragraphs, lists and aligned tables.
 * Styled pieces travel as cells built with the made tag, and table::print and printTwoCol read
 * them back through str(). Both measure their rows before writing a line, so the rows must be
 * complete by then. heading, one and moreLine clean the text they are given; wrapText, orList and
 * paint do not, so their callers must.
 */
#include "format/text.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/text.h"

namespace budgora::cmd {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- Colours ----

int colorCode(std::string_view name) {
  static constexpr std::pair<std::string_view, int> kCodes[] = {
      {"groc", 32}, {"house", 34},  {"eat", 33},  {"trans", 36}, {"bill", 35}, {"health", 91},
      {"shop", 95}, {"travel", 96}, {"leis", 93}, {"edu", 94},   {"c11", 92},  {"c12", 31},
      {"c13", 94},  {"c14", 95},    {"c15", 96},  {"c16", 33},
  };
  for (const auto& [n, code] : kCodes)
    if (n == name) return code;
  return 90;
}

std::string paint(int code, std::string_view s) {
  if (s.empty()) return "";
  return fmt::format("\x1b[{}m{}\x1b[0m", code, s);
}

}  // namespace

cell styled(const ui::Term& t, Style style, const cell& inner) {
  return cell(cell::made{}, (t.*style)(inner.str()));
}

// ---- Text and layout ----

cell dot(const ui::Term& t, std::string_view colorName) {
  // The mark only carries a colour, so without colour it is left out along with its space.
  if (!t.Color) return {};
  return cell(cell::made{}, paint(colorCode(colorName), "●") + " ");
}

cell bar(const ui::Term& t, int width, std::string_view colorName, double share) {
  if (!t.Color) return {};
  width = std::max(width, 0);
  // NaN is caught first: std::clamp would pass it through, and casting it to int is undefined.
  // Width 10 and share 0.25 give round(2.5) = 3 full blocks and 7 light ones.
  double clamped = std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
  int filled = static_cast<int>(std::round(width * clamped));
  // Uses the share before clamping, so 1.2 draws a full bar in code 31 instead of the named
  // colour.
  int code = share > 1 ? 31 : colorCode(colorName);
  return cell(cell::made{}, paint(code, repeat("█", filled)) + t.Dim(repeat("░", width - filled)));
}

void heading(std::ostream& w, const ui::Term& t, std::string_view text) {
  w << t.Bold(ui::CleanLine(text)) << '\n';
}

std::string clean(std::string_view s) { return ui::Clean(s); }

std::string one(std::string_view s, int n) {
  std::string cleaned = ui::Clean(s);
  std::string folded;
  for (std::string_view word : fields(cleaned)) {
    if (!folded.empty()) folded += ' ';
    folded.append(word);
  }
  // Truncated last, so that n applies after runs of white space have become one space.
  return ui::Truncate(folded, n);
}

std::string wrapText(std::string_view s, int width, std::string_view indent) {
  std::string out;
  std::string line(indent);
  bool hasWord = false;
  for (std::string_view word : fields(s)) {
    // The length counts bytes and includes the indent: with width 10 and a two-space indent,
    // "alpha beta" breaks, as 7 + 1 + 4 is 12. The cast keeps the comparison signed, so a negative
    // width does not become a huge one. A word too long for the width is not split, as hasWord is
    // false after a break.
    if (hasWord && static_cast<int64_t>(line.size() + 1 + word.size()) > width) {
      out += line + "\n";
      line = std::string(indent);
      hasWord = false;
    }
    if (hasWord) line += ' ';
    line.append(word);
    hasWord = true;
  }
  return out + line;
}

std::string firstNonEmpty(std::initializer_list<std::string_view> texts) {
  // The trim is only for the test; the text is returned with its own spaces.
  for (std::string_view t : texts)
    if (!trimSpace(t).empty()) return std::string(t);
  return "";
}

std::string quoteArg(std::string_view s) {
  if (s.find_first_of(" \t'\"") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> strList(const jsonx::Array& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const jsonx::Value& v : values) {
    if (const int64_t* i = v.asInt())
      out.push_back(std::to_string(*i));
    else if (const double* d = v.asDouble())
      out.push_back(fmt::format("{}", *d));
    else
      out.push_back(jsonx::Str(v));
  }
  return out;
}

std::string orList(const std::vector<std::string>& items) {
  if (items.empty()) return "";
  if (items.size() == 1) return items[0];
  std::string out;
  // Stops before the last item, which follows " or ": three items give "a, b or c".
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out + " or " + items.back();
}

bool clears(std::string_view s) {
  std::string_view t = trimSpace(s);
  return t.empty() || asciiLower(t) == "none";
}

void table::print(std::ostream& w, const ui::Term& t) const {
  const size_t cols = headers.size();
  std::vector<int> widths(cols, 0);
  // A row shorter than the headers reads as empty cells; cells past the last header are not
  // printed.
  auto at = [](const std::vector<cell>& row, size_t c) -> std::string_view {
    return c < row.size() ? std::string_view(row[c].str()) : std::string_view();
  };
  for (size_t c = 0; c < cols; ++c) {
    widths[c] = ui::VisibleWidth(headers[c]);
    for (const auto& row : rows) widths[c] = std::max(widths[c], ui::VisibleWidth(at(row, c)));
  }
  auto line = [&](size_t r, bool header) {
    std::string out;
    for (size_t c = 0; c < cols; ++c) {
      if (c) out += "  ";
      std::string text = header ? t.Dim(headers[c]) : std::string(at(rows[r], c));
      int gap = widths[c] - ui::VisibleWidth(text);
      bool alignRight = right.contains(static_cast<int>(c));
      // A negative gap would become a huge size_t, hence the max.
      if (alignRight) out.append(static_cast<size_t>(std::max(gap, 0)), ' ');
      out += text;
      // The last column gets no padding, and the loop below strips what empty cells leave at the
      // end.
      if (!alignRight && c + 1 < cols) out.append(static_cast<size_t>(std::max(gap, 0)), ' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    w << out << '\n';
  };
  // Row 0 is not read when header is true, so a table with no rows still prints its headers.
  line(0, true);
  for (size_t r = 0; r < rows.size(); ++r) line(r, false);
}

void printTwoCol(const ui::Term& out, const std::vector<std::pair<std::string, cell>>& rows) {
  size_t longest = 0;
  for (const auto& [label, value] : rows) longest = std::max(longest, label.size());
  for (const auto& [label, value] : rows) {
    std::string line = out.Dim(label);
    // Padding comes from the plain label, since line may already hold style codes. longest is at
    // least label.size(), so the subtraction cannot wrap. Sizes are bytes, so labels need one byte
    // per column to line up.
    line.append(longest - label.size() + 2, ' ');
    line += value.str();
    out.Println(line);
  }
}

void moreLine(const ui::Term& out, const jsonx::Value& page, std::string_view text) {
  std::string line = ui::CleanLine(text);
  std::string cursor = jsonx::Str(page, "nextCursor");
  if (!cursor.empty())
    line += (line.empty() ? "" : " · ") + std::string("more: --cursor ") + ui::CleanLine(cursor) +
            " (or --all)";
  // A listing with no summary of its own shows the hint alone, or nothing.
  if (!line.empty()) out.Println(out.Dim(line));
}

}  // namespace budgora::cmd
