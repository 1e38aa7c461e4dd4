// `batch` run in-process: its output is exactly one JSON document (or only
// JSON lines) even when the run then fails, and its input is read within
// bounds, with the usage errors that name what went wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cmd/api/api.h"
#include "inprocess.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

std::string opsFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1)
    out.push_back(s.substr(from, nl - from));
  if (from < s.size()) out.push_back(s.substr(from));
  return out;
}

}  // namespace

// Past its time-out the batch still prints what it has; the time-out is then
// told on stderr alone, also with --json.
TEST(BatchOutput, OneDocumentOrOnlyLinesWhenTheRunTimesOut) {
  const std::string file =
      opsFile("batch-timeout.jsonl", "{\"api\": \"GET me\"}\n{\"tool\": \"t\", \"args\": {}}\n");
  for (bool json : {false, true}) {
    InProcess p;
    p.deadline = true;
    std::vector<std::string> args = {"batch", file, "--timeout", "1ns"};
    if (json) args.insert(args.begin(), "--json");
    EXPECT_EQ(p.run(args), 5) << p.err;
    auto doc = jsonx::DecodeExact(p.out);
    ASSERT_TRUE(doc) << "not one document:\n" << p.out;
    EXPECT_EQ(jsonx::List(*doc, "results").size(), 2u);
    EXPECT_NE(p.err.find("timed out after 1ns"), std::string::npos) << p.err;

    InProcess l;
    l.deadline = true;
    args.push_back("--jsonl");
    EXPECT_EQ(l.run(args), 5) << l.err;
    const auto got = lines(l.out);
    EXPECT_EQ(got.size(), 2u) << l.out;
    for (const std::string& line : got) {
      auto v = jsonx::DecodeExact(line);
      EXPECT_TRUE(v && v->isObject()) << line;
    }
  }
  // A batch refused before it ran has no output of its own: the error
  // document is the one document.
  InProcess bad;
  EXPECT_EQ(bad.run({"--json", "batch", opsFile("batch-bad.jsonl", "{\"x\": 1}\n")}), 2);
  auto doc = jsonx::DecodeExact(bad.out);
  ASSERT_TRUE(doc) << bad.out;
  EXPECT_EQ(jsonx::Str(*doc, "error", "code"), "usage");
}

namespace {

// A stream that never ends, as standard input fed from /dev/zero.
class Endless : public std::streambuf {
 protected:
  int_type underflow() override {
    setg(buf_, buf_, buf_ + sizeof buf_);
    return 0;
  }

 private:
  char buf_[4096] = {};
};

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

// A directory, an endless device or stream, or JSON nested past the decoder's
// depth: each is a usage error that says what is wrong, and nothing is sent.
TEST(BatchInput, UnreadableOrEndlessInputIsAUsageErrorThatSaysWhy) {
  const std::string dir = ::testing::TempDir();
  const std::string deep = "{\"a\": " + nested(600) + "}";
  const std::string deepFile = opsFile("args-deep.json", deep);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"batch", dir}, "cannot read the batch: read " + dir + ": Is a directory"},
      {{"batch", "/dev/zero"}, "cannot read the batch: /dev/zero is larger than 64 MiB"},
      {{"batch", dir + "nosuch"},
       "cannot read the batch: open " + dir + "nosuch: No such file or directory"},
      {{"call", "t", "--args-file", dir},
       "cannot read --args-file: read " + dir + ": Is a directory"},
      {{"call", "t", "--args-file", "/dev/zero"},
       "cannot read --args-file: /dev/zero is larger than 64 MiB"},
      {{"call", "t", "--args-file", deepFile},
       "--args-file must be a JSON object: nested more than 512 levels"},
      {{"call", "t", deep},
       "the JSON arguments must be a JSON object: nested more than 512 levels"},
      {{"api", "POST", "x", deep}, "the body must be JSON: nested more than 512 levels"},
  };
  for (const auto& k : cases) {
    InProcess p;
    EXPECT_EQ(p.run(k.args), 2) << k.args[0] << " " << k.args.back() << ": " << p.err;
    EXPECT_TRUE(p.sent.empty());
    EXPECT_NE(p.err.find("budgora: " + k.err + " (see `budgora " + k.args[0] + " --help`)"),
              std::string::npos)
        << p.err;
  }
  // Just within the depth is still JSON.
  InProcess ok;
  EXPECT_EQ(ok.run({"api", "POST", "x", nested(512)}), 1) << ok.err;  // the stub has no route
  ASSERT_EQ(ok.sent.size(), 1u);

  Endless endless;
  std::istream in(&endless);
  auto got = readAll(&in, size_t(1) << 20);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "the input is larger than 1 MiB");
  std::istringstream small("{}");
  EXPECT_EQ(readAll(&small).value_or("?"), "{}");
}
