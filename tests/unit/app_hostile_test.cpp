// The run context's own printers (success lines, notes, warnings, the report
// of a group of writes, detail rows, the page footer) fed outside text.
#include <gtest/gtest.h>

#include <algorithm>

#include "output/output.h"
#include "printing.h"
#include "support/hostile.h"

namespace budgora::cmd {
namespace {

using hostile::Escapes;

// Counts newline characters, so a last line left open is not counted: "a\nb" gives 1.
size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

TEST(AppHostile, MessagesAndReportsStayOnTheirLines) {
  for (const auto& h : hostile::texts()) {
    for (bool color : {false, true}) {
      // With colour on, the printers' own colour sequences may appear in the output; with it off,
      // no escape may.
      const Escapes esc = color ? Escapes::sgr : Escapes::none;
      Printing p(color);
      p.a.done("Recorded " + h.text, "id " + h.text);
      p.a.printTwoCol({{"Name", h.text}});
      jsonx::Object page;
      page.set("nextCursor", h.text);
      p.a.moreLine(page, "1 expense · " + h.text);
      p.a.info("{}", h.text);
      p.a.warn("{}", h.text);
      p.a.note(&ui::Term::Success, "{}", h.text);
      // The outcomes line up by index with the two ids given to reportMany: the first succeeds and
      // the second is refused, so both of its paths print the outside text.
      std::vector<outcome> outs(2);
      outs[0].v = jsonx::Object{};
      outs[1].err = output::failure(output::Exit::Failed, "refused: " + h.text);
      (void)p.a.reportMany(
          {h.text, h.text}, outs, "deleted",
          [](const std::string& id, const jsonx::Value&) { return "Deleted " + id; });
      EXPECT_EQ(hostile::leak(p.out.str(), esc), "") << h.name << (color ? " (colour)" : "");
      EXPECT_EQ(hostile::leak(p.err.str(), esc), "") << h.name << (color ? " (colour)" : "");
      // These counts stay the same whatever h.text holds, so a line break that got through from it
      // would raise one of them.
      EXPECT_EQ(lines(p.out.str()), 5u) << h.name << "\n" << p.out.str();
      EXPECT_EQ(lines(p.err.str()), 4u) << h.name << "\n" << p.err.str();
    }
  }
}

}  // namespace
}  // namespace budgora::cmd
