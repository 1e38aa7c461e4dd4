// The completion name cache: what one command remembers another Tab reads,
// per API URL, written whole with mode 0600; anything damaged or foreign is
// ignored and replaced; names from the service arrive safe for one line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "store/namecache.h"
#include "store/store.h"

namespace budgora::store {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

const std::string kURL = "http://127.0.0.1:8080";
const system_clock::time_point kNow = system_clock::time_point(std::chrono::seconds(1767571200));

class NameCache : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "budgora-names-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(NameCache, RemembersEachListBesideTheOthers) {
  ASSERT_TRUE(rememberIn(dir_, kURL, "categories", {"Eating out", "Tom's", "Caf\u00e9"}, kNow));
  ASSERT_TRUE(rememberIn(dir_, kURL, "people", {"Ana"}, kNow + std::chrono::hours(1)));
  auto cats = cachedIn(dir_, kURL, "categories");
  EXPECT_EQ(cats.names, (std::vector<std::string>{"Eating out", "Tom's", "Caf\u00e9"}));
  EXPECT_EQ(cats.saved, kNow);
  auto people = cachedIn(dir_, kURL, "people");
  EXPECT_EQ(people.names, std::vector<std::string>{"Ana"});
  EXPECT_EQ(people.saved, kNow + std::chrono::hours(1));
  EXPECT_TRUE(cachedIn(dir_, kURL, "assets").names.empty());

  // A new list replaces the old one of that noun only.
  ASSERT_TRUE(rememberIn(dir_, kURL, "categories", {"Rent"}, kNow));
  EXPECT_EQ(cachedIn(dir_, kURL, "categories").names, std::vector<std::string>{"Rent"});
  EXPECT_EQ(cachedIn(dir_, kURL, "people").names, std::vector<std::string>{"Ana"});

  // One file, private, and no temporary left behind.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], nameCachePath(dir_, kURL));
  struct stat st {};
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(NameCache, EachAPIURLHasItsOwn) {
  ASSERT_TRUE(rememberIn(dir_, kURL, "categories", {"Mine"}, kNow));
  ASSERT_TRUE(rememberIn(dir_, "https://api.budgora.com", "categories", {"Theirs"}, kNow));
  EXPECT_EQ(cachedIn(dir_, kURL, "categories").names, std::vector<std::string>{"Mine"});
  EXPECT_EQ(cachedIn(dir_, kURL + "/", "categories").names, std::vector<std::string>{"Mine"});
  EXPECT_EQ(cachedIn(dir_, "https://api.budgora.com", "categories").names,
            std::vector<std::string>{"Theirs"});
  EXPECT_NE(nameCachePath(dir_, kURL), nameCachePath(dir_, "https://api.budgora.com"));
}

// Cut short, not JSON, another version, another URL's file at this name, a
// list of the wrong shape: nothing is offered, and the next remember starts
// a fresh file instead of failing.
TEST_F(NameCache, DamagedOrForeignFilesAreIgnoredAndRewritten) {
  const std::string good =
      R"({"api_url":"http://127.0.0.1:8080","lists":{"people":{"names":["Ana"],"saved_at":1}},"version":1})";
  const std::string bad[] = {
      good.substr(0, good.size() / 2),
      "not json at all",
      "",
      R"({"api_url":"http://127.0.0.1:8080","lists":{"people":{"names":["Ana"]}},"version":2})",
      R"({"api_url":"http://127.0.0.1:9999","lists":{"people":{"names":["Ana"]}},"version":1})",
      R"({"api_url":"http://127.0.0.1:8080","lists":[],"version":1})",
      R"(["Ana"])",
  };
  const fs::path path = nameCachePath(dir_, kURL);
  { std::ofstream(path) << good; }
  ASSERT_EQ(cachedIn(dir_, kURL, "people").names, std::vector<std::string>{"Ana"});
  for (const std::string& b : bad) {
    { std::ofstream(path, std::ios::trunc) << b; }
    EXPECT_TRUE(cachedIn(dir_, kURL, "people").names.empty()) << b;
    ASSERT_TRUE(rememberIn(dir_, kURL, "categories", {"Rent"}, kNow)) << b;
    EXPECT_EQ(cachedIn(dir_, kURL, "categories").names, std::vector<std::string>{"Rent"}) << b;
    EXPECT_TRUE(cachedIn(dir_, kURL, "people").names.empty()) << b;
  }
  // Names of another type inside a list of ours are skipped, not fatal.
  {
    std::ofstream(path, std::ios::trunc)
        << R"({"api_url":"http://127.0.0.1:8080","lists":{"people":{"names":["Ana",3,null,{"x":1},"Bo"]}},"version":1})";
  }
  EXPECT_EQ(cachedIn(dir_, kURL, "people").names, (std::vector<std::string>{"Ana", "Bo"}));
  // A missing directory offers nothing and creates nothing.
  EXPECT_TRUE(cachedIn(dir_ / "nope", kURL, "people").names.empty());
  EXPECT_FALSE(fs::exists(dir_ / "nope"));
}

// Names come from the service: whatever they hold, a cached name is one line
// without control characters or escape sequences.
TEST_F(NameCache, NamesAreCleanedForOneLine) {
  struct Case {
    std::string raw, want;
  };
  const Case cases[] = {
      {"Eating out", "Eating out"},
      {"  padded  ", "padded"},
      {"two\nlines", "two lines"},
      {"tab\there", "tab here"},
      {"\x1b[31mred\x1b[0m", "[31mred[0m"},
      {"bell\x07", "bell"},
      {"\u202eevil", "evil"},
      {"Caf\u00e9", "Caf\u00e9"},
      {"$(rm -rf ~)", "$(rm -rf ~)"},
      {"\n\t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(completionName(c.raw), c.want) << c.raw;
  // Cut at a character boundary, never inside one.
  std::string longName(kMaxNameBytes - 1, 'a');
  longName += "\u00e9\u00e9";
  std::string cut = completionName(longName);
  EXPECT_LE(cut.size(), kMaxNameBytes);
  EXPECT_EQ(cut, std::string(kMaxNameBytes - 1, 'a'));

  std::vector<std::string> many;
  for (size_t i = 0; i < kMaxNames + 10; ++i) many.push_back("n" + std::to_string(i));
  many.insert(many.begin(), {"dup", "dup", "", "\x1b"});
  ASSERT_TRUE(rememberIn(dir_, kURL, "assets", many, kNow));
  auto kept = cachedIn(dir_, kURL, "assets").names;
  EXPECT_EQ(kept.size(), kMaxNames);
  EXPECT_EQ(kept[0], "dup");
  EXPECT_EQ(kept[1], "n0");
}

// `remember` knows the lists by their routes and their name fields.
TEST_F(NameCache, RememberReadsTheRouteAndTheNameField) {
  const char* old = std::getenv("BUDGORA_CONFIG_DIR");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("BUDGORA_CONFIG_DIR", dir_.c_str(), 1);
  auto items = [](const char* field, std::vector<std::string> names) {
    jsonx::Array a;
    for (auto& n : names) {
      jsonx::Object o;
      o.set("id", "id-" + n);
      o.set(field, n);
      a.emplace_back(std::move(o));
    }
    return a;
  };
  remember(kURL, "accounts?includeArchived=true", items("name", {"Visa", "Main checking"}));
  remember(kURL, "people", items("label", {"Ana Maria"}));
  remember(kURL, "subscriptions?status=all", items("name", {"Netflix"}));
  remember(kURL, "reports", items("title", {"By category"}));
  remember(kURL, "expenses", items("description", {"Coffee"}));
  EXPECT_EQ(CachedNames(kURL, "accounts"), (std::vector<std::string>{"Visa", "Main checking"}));
  EXPECT_EQ(CachedNames(kURL, "people"), std::vector<std::string>{"Ana Maria"});
  EXPECT_EQ(CachedNames(kURL, "subscriptions"), std::vector<std::string>{"Netflix"});
  EXPECT_EQ(CachedNames(kURL, "reports"), std::vector<std::string>{"id-By category"});
  EXPECT_TRUE(CachedNames(kURL, "expenses").empty());
  // No configuration directory yet: the cache does not make one.
  ::setenv("BUDGORA_CONFIG_DIR", (dir_ / "none").c_str(), 1);
  remember(kURL, "people", items("label", {"Bo"}));
  EXPECT_FALSE(fs::exists(dir_ / "none"));
  if (saved)
    ::setenv("BUDGORA_CONFIG_DIR", saved->c_str(), 1);
  else
    ::unsetenv("BUDGORA_CONFIG_DIR");
}

}  // namespace
}  // namespace budgora::store
