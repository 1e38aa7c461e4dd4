// The progress text of a transfer and the plain line it is drawn on.
#include <gtest/gtest.h>

#include <sstream>

#include "ui/progress.h"

namespace budgora::ui {
namespace {

using std::chrono::milliseconds;

TEST(Progress, Text) {
  struct Case {
    uint64_t done, total;
    milliseconds elapsed;
    std::string want;
  };
  const Case cases[] = {
      {0, 0, milliseconds(0), "0 B"},
      {999, 0, milliseconds(100), "999 B"},
      // The rate and the time left only once a quarter second has passed.
      {1500, 4000000, milliseconds(200), "1.5 KB of 4.0 MB"},
      {1000000, 4000000, milliseconds(500), "1.0 MB of 4.0 MB · 2.0 MB/s · 2s left"},
      {2000000, 0, milliseconds(1000), "2.0 MB · 2.0 MB/s"},
      {4000000, 4000000, milliseconds(2000), "4.0 MB of 4.0 MB · 2.0 MB/s"},
      {1000, 121000, milliseconds(1000), "1.0 KB of 121.0 KB · 1.0 KB/s · 2:00 left"},
      {0, 5000, milliseconds(3000), "0 B of 5.0 KB"},
      {3000000000, 6000000000, milliseconds(1000), "3.00 GB of 6.00 GB · 3.00 GB/s · 1s left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed), c.want) << c.want;
}

TEST(Progress, PlainLinesCoverWhatCameBefore) {
  std::ostringstream sink;
  Term plain = NewWithColor(sink, false);
  // Shorter than the widest line before: padded so nothing of it remains.
  EXPECT_EQ(ProgressLineText(plain, 0, "Downloading a.pdf", "1 B", milliseconds(0), 30),
            "\rDownloading a.pdf · 1 B" + std::string(7, ' '));
  EXPECT_EQ(ProgressLineText(plain, 3, "Uploading (2)", "", milliseconds(0), 0), "\rUploading (2)");
  EXPECT_EQ(ProgressLineText(plain, 0, "x", "y", milliseconds(0), 0).find('\x1b'),
            std::string::npos);
  Term coloured = NewWithColor(sink, true);
  const std::string line =
      ProgressLineText(coloured, 1, "Downloading a.pdf", "2 B", milliseconds(0), 0);
  EXPECT_TRUE(line.starts_with("\r\x1b[K")) << line;
  EXPECT_NE(line.find("Downloading a.pdf · 2 B"), std::string::npos) << line;
}

TEST(Progress, NothingOffATerminalOrWhenHidden) {
  std::ostringstream sink;
  auto p = std::make_shared<Progress>();
  p->expect(10);
  EXPECT_FALSE(ProgressLine::Start(NewWithColor(sink, true), "Uploading", p, false).Active());
  ProgressLine none;
  none.Stop();  // a line that never showed stops at once
  EXPECT_EQ(sink.str(), "");
}

}  // namespace
}  // namespace budgora::ui
