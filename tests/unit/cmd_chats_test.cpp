// Files into a chat through the in-process seam: only regular files are read,
// and a file that cannot be sent is refused before its upload request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "unit/inprocess.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

struct Dir {
  std::filesystem::path path;
  Dir() {
    char tmpl[] = "/tmp/budgora-chats-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Dir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string p = (path / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

const std::string kReady = R"({"attachment":{"id":"A1","status":"ready"}})";

TEST(ChatsAttach, OnlyRegularFilesAreRead) {
  Dir d;
  const std::string fifo = (d.path / "pipe.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (d.path / "zero.csv").string();
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string folder = (d.path / "folder.csv").string();
  std::filesystem::create_directory(folder);
  const std::string missing = (d.path / "missing.csv").string();

  struct Case {
    std::string path, why;
  };
  const std::vector<Case> cases = {
      {fifo, "not a regular file"},
      {zero, "not a regular file"},
      {folder, "is a directory"},
      {missing, "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const bool asking : {false, true}) {
      SCOPED_TRACE(c.path + (asking ? " (ask)" : " (attach)"));
      InProcess p;
      p.routes = {{"POST chat/attachments", kReady}};
      const std::vector<std::string> args =
          asking ? std::vector<std::string>{"ask", "--attach", c.path, "read it"}
                 : std::vector<std::string>{"chats", "attach", c.path, "--chat", "C1"};
      EXPECT_EQ(p.run(args), 2) << p.err;
      EXPECT_NE(p.err.find("budgora: " + (asking ? "" : c.path + ": ") + "cannot read " + c.path +
                           ": " + c.why + "\n"),
                std::string::npos)
          << p.err;
      EXPECT_TRUE(p.sent.empty()) << p.sent.front().url;
    }
  }
}

TEST(ChatsAttach, RegularFilesAndLinksToThemAreSent) {
  Dir d;
  const std::string csv = d.file("st.csv", "date,description,amount\n");
  const std::string link = (d.path / "link.csv").string();
  std::filesystem::create_symlink(csv, link);
  const std::string empty = d.file("empty.csv", "");
  for (const std::string& path : {csv, link, empty}) {
    SCOPED_TRACE(path);
    InProcess p;
    p.routes = {{"POST chat/attachments", kReady}};
    EXPECT_EQ(p.run({"chats", "attach", path, "--chat", "C1"}), 0) << p.err;
    ASSERT_EQ(p.sent.size(), 1u);
    EXPECT_TRUE(p.sent[0].url.ends_with("/api/v1/chat/attachments"));
    EXPECT_NE(p.out.find(" is ready · attachment A1\nchat_id C1\n"), std::string::npos) << p.out;
  }
}

// The size bound holds for what is read, not only for the size seen first.
TEST(ChatsAttach, TheBoundIsExact) {
  Dir d;
  const std::string at = d.file("at.csv", std::string(size_t{4} << 20, 'a'));
  const std::string over = d.file("over.csv", std::string((size_t{4} << 20) + 1, 'a'));
  InProcess p;
  p.routes = {{"POST chat/attachments", kReady}};
  EXPECT_EQ(p.run({"chats", "attach", at, over, "--chat", "C1"}), 1) << p.err;
  EXPECT_EQ(p.sent.size(), 1u);
  EXPECT_NE(p.err.find("over.csv is over 4 MB, the chat's limit"), std::string::npos) << p.err;
}

}  // namespace
