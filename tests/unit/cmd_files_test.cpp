// The pure rules of files and imports: the name a download is saved under,
// where it goes, and the type a statement line shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cmd/files/files.h"
#include "cmd/imports/imports.h"

namespace budgora::cmd {
namespace {

TEST(Files, SaveNameStaysInTheFolder) {
  struct Case {
    std::string served, id, want;
  };
  const Case cases[] = {
      {"bill.pdf", "d1", "bill.pdf"},
      {"a/b/c.pdf", "d1", "c.pdf"},
      {"C:\\Users\\me\\scan.png", "d1", "scan.png"},
      {"/etc/passwd", "d1", "passwd"},
      {"..", "d1", "d1"},
      {"../..", "d1", "d1"},
      {".", "d1", "d1"},
      {".hidden", "d1", "d1"},
      {"", "d1", "d1"},
      {"dir/", "d1", "d1"},
      {"x\\..", "d1", "d1"},
      {std::string("a\0b.pdf", 7), "d1", "d1"},
      // The id stands in, but never as a path either.
      {"..", "../../etc/x", "_.._.._etc_x"},
      {"", "a/b", "a_b"},
      {"", ".profile", "_.profile"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::saveName(c.served, c.id), c.want) << c.served;
}

TEST(Files, TargetIsTheNameHereOrInsideAFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(files::targetPath("", "bill.pdf"), "bill.pdf");
  EXPECT_EQ(files::targetPath(dir.string(), "bill.pdf"), (dir / "bill.pdf").string());
  EXPECT_EQ(files::targetPath((dir / "new.pdf").string(), "bill.pdf"), (dir / "new.pdf").string());
  std::filesystem::remove_all(dir);
}

TEST(Imports, LineType) {
  struct Case {
    std::string line, want;
  };
  const Case cases[] = {
      {R"({"action": "skip", "recordAs": "income"})", "not recorded"},
      {R"({"action": "add", "recordAs": "income", "incomeKind": "rent"})", "income (rent)"},
      {R"({"action": "add", "recordAs": "income", "incomeKind": "  "})", "income (other)"},
      {R"({"action": "add", "recordAs": "income"})", "income (other)"},
      {R"({"action": "look", "recordAs": "repayment", "personLabel": "Ana\u001b[2J"})",
       "repayment (Ana[2J)"},
      {R"({"action": "add", "recordAs": "lent", "personLabel": "Bob"})", "lent (Bob)"},
      {R"({"action": "match", "recordAs": ""})", "expense"},
      {R"({"action": "add", "recordAs": "gift"})", "expense"},
  };
  for (const Case& c : cases) {
    auto v = jsonx::Decode(c.line);
    ASSERT_TRUE(v) << c.line;
    EXPECT_EQ(imports::lineType(*v), c.want) << c.line;
  }
}

}  // namespace
}  // namespace budgora::cmd
