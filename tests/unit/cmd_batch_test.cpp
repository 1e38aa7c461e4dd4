// `batch` run in-process: its output is exactly one JSON document (or only
// JSON lines) even when the run then fails, and its input is read within
// bounds, with the usage errors that name what went wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
