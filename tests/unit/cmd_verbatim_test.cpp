// Arguments and flag values are data: whatever brackets, commas, quotes or
// braces a word holds, the command gets it as typed. The real tree runs
// in-process, and what each kind of command sent is checked for the word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "httpclient/httpclient.h"
#include "inprocess.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// The word as it stands inside a JSON text (without the quotes).
std::string inJSON(const std::string& word) {
  std::string s = output::toCompactJSON(jsonx::Value(word));
  return s.substr(1, s.size() - 2);
}

// Whether some request carried the word: escaped in its path, or in its body.
bool carried(const InProcess& p, const std::string& word) {
  for (const call& k : p.sent) {
    if (k.url.find(httpclient::PathEscape(word)) != std::string::npos) return true;
    if (k.body && k.body->find(inJSON(word)) != std::string::npos) return true;
  }
  return false;
}

std::string sentList(const InProcess& p) {
  std::string s;
  for (const call& k : p.sent) s += k.method + " " + k.url + " " + k.body.value_or("") + "\n";
  return s;
}

const std::vector<std::string> kWords = {
    "[refund]", "[a,b,c]",     "[]",         "[1,2]", "a,b",
    "[Ana]",    "{\"k\":[1]}", "\"quoted\"", "{}",    "[ x ]",
};

}  // namespace

TEST(Verbatim, EveryCommandKindSendsTheWordAsTyped) {
  // "@" stands for the word.
  const std::vector<std::vector<std::string>> lines = {
      {"income", "add", "5", "@"},
      {"expenses", "add", "12", "@"},
      {"expenses", "edit", "e1", "--description", "@"},
      {"expenses", "edit", "e1", "--description=@"},
      {"income", "get", "@"},
      {"expenses", "delete", "@", "--yes"},
      {"undo", "@"},
      {"ask", "@"},
  };
  for (const auto& line : lines) {
    for (const std::string& word : kWords) {
      std::vector<std::string> args;
      for (const std::string& a : line) {
        std::string s = a;
        if (auto at = s.find('@'); at != std::string::npos) s.replace(at, 1, word);
        args.push_back(s);
      }
      InProcess p;
      p.run(args);
      EXPECT_NE(p.code, 2) << args[0] << " " << args[1] << " " << word << ": " << p.err;
      EXPECT_TRUE(carried(p, word)) << args[0] << " " << args[1] << " " << word << "\n"
                                    << sentList(p) << p.err;
    }
  }
}

TEST(Verbatim, ToolArgumentsAndApiBodiesKeepEveryByte) {
  for (const std::string& word : kWords) {
    InProcess c;
    c.run({"call", "list_things", "{\"q\":\"" + inJSON(word) + "\"}"});
    ASSERT_EQ(c.sent.size(), 1u) << word << c.err;
    auto sent = jsonx::Decode(c.sent[0].body.value_or(""));
    ASSERT_TRUE(sent) << word;
    EXPECT_EQ(jsonx::Str(*sent, "args", "q"), word) << *c.sent[0].body;

    InProcess a;
    const std::string body = "{\"note\":\"" + inJSON(word) + "\"}";
    a.run({"api", "POST", "things", body});
    ASSERT_EQ(a.sent.size(), 1u) << word << a.err;
    EXPECT_EQ(a.sent[0].body, body);
  }
  // A JSON array is a body an API route may take; it goes out as it is.
  InProcess arr;
  arr.run({"api", "POST", "things", "[1,2]"});
  ASSERT_EQ(arr.sent.size(), 1u) << arr.err;
  EXPECT_EQ(arr.sent[0].body, "[1,2]");
  // Tool arguments must be an object: an array, even an empty one, is refused
  // as what it is, not as a count of arguments, and nothing is sent.
  for (const char* notObject : {"[1,2]", "[]"}) {
    InProcess c;
    EXPECT_EQ(c.run({"call", "list_things", notObject}), 2) << notObject;
    EXPECT_TRUE(c.sent.empty()) << notObject;
    EXPECT_NE(c.err.find("the JSON arguments must be a JSON object"), std::string::npos)
        << notObject << ": " << c.err;
  }
}

TEST(Verbatim, BatchFileNamedWithBracketsIsRead) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("verbatim-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const std::string& word : {std::string("[ops]"), std::string("[a,b].jsonl")}) {
    const std::filesystem::path file = dir / word;
    std::ofstream(file) << "{\"api\": \"GET things\"}\n";
    InProcess p;
    p.run({"batch", file.string()});
    ASSERT_EQ(p.sent.size(), 1u) << word << p.err;
    EXPECT_EQ(p.sent[0].method, "GET");
  }
  std::filesystem::remove_all(dir);
}
