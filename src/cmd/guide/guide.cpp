// `guide`: the agent guide, plain as stored, styled at a colour terminal, or
// as one JSON document.
#include <regex>

#include "cmd/help/help.h"
#include "jsonx/jsonx.h"
#include "output/output.h"

namespace budgora::cmd {

namespace {

// The pieces are views into `s`, which has to outlive them. A final newline yields one last empty
// piece ("a\nb\n" gives "a", "b" and ""), so joining them with newlines restores the text exactly.
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    out.push_back(
        s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) return out;
    start = nl + 1;
  }
}

// The empty line is ruled out first, since the search finds nothing in it either.
bool onlyEquals(std::string_view line) {
  return !line.empty() && line.find_first_not_of('=') == std::string_view::npos;
}

// A heading has no mark of its own: it starts in the first column, has an indented line below it
// and does not end like a sentence.
bool isHeading(std::string_view line, std::string_view next) {
  return !line.empty() && line[0] != ' ' && next.starts_with("  ") && !line.ends_with('.') &&
         !line.ends_with(':');
}

// The line must hold a non-space character, which isCommandLine has checked. Three spaces part the
// command from its note; further ones stay in the dimmed part, so the columns do not shift.
std::string commandLine(const ui::Term& t, std::string_view line) {
  size_t lead = line.find_first_not_of(' ');
  std::string_view text = line.substr(lead);
  size_t gap = text.find("   ");
  std::string out(line.substr(0, lead));
  if (gap == std::string_view::npos) return out + highlightCmd(t, text);
  return out + highlightCmd(t, text.substr(0, gap)) + "   " + t.Dim(text.substr(gap + 3));
}

bool isCommandLine(std::string_view line) {
  size_t lead = line.find_first_not_of(' ');
  if (lead == std::string_view::npos) return false;
  std::string_view text = line.substr(lead);
  return text.starts_with("budgora ") || text.starts_with("echo ") || text.starts_with("printf ");
}

}  // namespace

std::string styledGuide(const ui::Term& t, std::string_view guide) {
  static const std::regex exitLine(R"(^(  )(\d)(  .*)$)");
  auto lines = splitLines(guide);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::string_view next = i + 1 < lines.size() ? lines[i + 1] : std::string_view();
    if (i) out += '\n';
    std::match_results<std::string_view::const_iterator> m;
    // The title goes by position: the rule below it is not indented, so isHeading would miss it.
    if (i == 0) {
      out += t.AccentBold(line);
    } else if (onlyEquals(line)) {
      std::string rule;
      // Appended as a string because this character takes three bytes in UTF-8.
      for (size_t k = 0; k < line.size(); ++k) rule += "─";
      out += t.Dim(rule);
    } else if (isHeading(line, next)) {
      out += t.Bold(line);
    } else if (std::regex_match(line.begin(), line.end(), m, exitLine)) {
      out += m.str(1) + t.Yellow(m.str(2)) + t.Code(m.str(3));
    } else if (isCommandLine(line)) {
      out += commandLine(t, line);
    } else {
      out += t.Code(line);
    }
  }
  return out;
}

std::unique_ptr<Command> newGuideCmd() {
  auto c = Command::make("guide", "Print the usage guide for AI agents (read it first)");
  c->args(noArgs());
  c->run([](const Context&, Command& cmd, std::vector<std::string>) -> Result<> {
    const std::string guide = guideText(cmd.root());
    if (cmd.globals().json) {
      jsonx::Object doc;
      doc.set("guide", guide);
      return output::JSON(cmd.out(), doc);
    }
    ui::Term t = ui::New(cmd.out(), cmd.outFd());
    t.Write(t.Color ? styledGuide(t, guide) : guide);
    t.Flush();
    // Checked after the flush, when a failed write can show.
    if (!cmd.out()) return fail(output::failure(output::Exit::Failed, "could not write the guide"));
    return {};
  });
  return c;
}

}  // namespace budgora::cmd
