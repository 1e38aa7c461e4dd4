// Live name completion with the real program and the real shells: a command
// that resolves a category fills the cache, and a Tab in bash, zsh and fish
// then offers those names, quoted so that the shell reads them back exactly,
// without running anything a name holds.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/ledger_support.h"
#include "store/namecache.h"

namespace budgora::ledgertest {
namespace {

namespace fs = std::filesystem;

std::string which(const char* shell) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    std::string p = std::string(dir) + shell;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

const std::vector<std::string> kNames = {"Eating out", "Tom's", "Caf\u00e9", "$(touch PWNED)",
                                         "back\\slash"};

class CompletionNames : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    if (HasFatalFailure()) return;
    seed(R"J({"categories": [
      {"id": "k1", "name": "Eating out"}, {"id": "k2", "name": "Tom's"},
      {"id": "k3", "name": "Café"}, {"id": "k4", "name": "$(touch PWNED)"},
      {"id": "k5", "name": "back\\slash"}, {"id": "k6", "name": "\u001b[31mred"}]})J");
    // The program as the shells find it: "budgora" on PATH.
    fs::create_directories(bin_.path());
    fs::create_symlink(e2e::binary(), bin_.path() / "budgora");
  }

  // A refresh: any command that resolves a category name.
  void refresh() {
    auto r = run({"expenses", "list", "--category", "Eating out"});
    ASSERT_EQ(r.code, 0) << r.err;
  }

  // Runs `program` in `shell` with the completion script of that shell loaded.
  e2e::Outcome shell(const char* name, const std::string& program) {
    std::string script = run({"completion", name}).out;
    fs::path file = work_.path() / (std::string("completion.") + name);
    std::ofstream(file) << script;
    e2e::Options o = opts({"PATH=" + bin_.path().string() + ":/usr/bin:/bin", "LC_ALL=C.UTF-8",
                           "SCRIPT=" + file.string()});
    o.program = which(name);
    o.cwd = work_.path().string();
    return e2e::run({"-c", program}, o);
  }

  fs::path cacheFile() const { return store::nameCachePath(config_.path(), base_); }

  e2e::TempDir bin_{"budgora-e2e-bin"}, work_{"budgora-e2e-work"};
};

// Bash: each reply, read back by the shell, is the name itself.
const char* kBashProgram = R"SH(source "$SCRIPT"
tab() {
  COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _budgora
  local r v
  for r in "${COMPREPLY[@]}"; do eval "v=$r"; printf '%s\n' "$v"; done
  echo ---
}
tab budgora expenses list --category ''
tab budgora expenses add 12 Coffee --category Ea
tab budgora expenses list --category '"Ca'
tab budgora expenses list --category = ''
tab budgora categories edit To
tab budgora expenses list --owner ''
tab budgora --api-url http://127.0.0.1:1 expenses list --category ''
)SH";

TEST_F(CompletionNames, BashQuotesEveryNameSoTheShellReadsItBack) {
  if (which("bash").empty()) GTEST_SKIP() << "no bash";
  refresh();
  struct stat st {};
  ASSERT_EQ(::stat(cacheFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto r = shell("bash", kBashProgram);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> want = kNames;
  want.push_back("[31mred");  // the escape character itself never reaches the shell
  want.push_back("---");
  for (const char* w : {"Eating out", "---", "Caf\u00e9", "---"}) want.push_back(w);
  want.insert(want.end(), kNames.begin(), kNames.end());
  want.push_back("[31mred");
  for (const char* w : {"---", "Tom's", "---", "mine", "other", "all", "---", "---"})
    want.push_back(w);
  EXPECT_EQ(lines(r.out), want) << r.out;
  EXPECT_FALSE(fs::exists(work_.path() / "PWNED"));
}

TEST_F(CompletionNames, ZshAndFishGetTheNamesThemselves) {
  refresh();
  std::vector<std::string> all = kNames;
  all.push_back("[31mred");
  if (!which("zsh").empty()) {
    // The completion system's compadd quotes on insertion; it is given the
    // names as they are, one array element each.
    auto r = shell("zsh", R"SH(compdef() { :; }
_files() { echo FILES; }
compadd() { print -rl -- "${(@P)2}"; }
compset() { :; }
source "$SCRIPT"
words=(budgora expenses list --category ''); CURRENT=5; _budgora; echo ---
words=(budgora expenses list --owner=); CURRENT=4; _budgora; echo ---
words=(budgora categories edit ''); CURRENT=4; _budgora; echo ---
words=(budgora expenses list --kind ''); CURRENT=5; _budgora; echo ---
words=(budgora expenses list --limit ''); CURRENT=5; _budgora
)SH");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> want = all;
    for (const char* w : {"---", "mine", "other", "all", "---"}) want.push_back(w);
    want.insert(want.end(), all.begin(), all.end());
    for (const char* w : {"---", "expense", "refund", "---", "FILES"}) want.push_back(w);
    EXPECT_EQ(lines(r.out), want) << r.out;
  }
  if (!which("fish").empty()) {
    auto r = shell("fish", R"SH(source $SCRIPT
complete -C'budgora expenses list --category '; echo ---
complete -C'budgora categories edit Ca'; echo ---
complete -C'budgora subscriptions list --status '; echo ---
complete -C'budgora expenses list --category=Ea'
)SH");
    ASSERT_EQ(r.code, 0) << r.err;
    auto got = lines(r.out);
    auto sep = std::find(got.begin(), got.end(), "---");
    std::vector<std::string> first(got.begin(), sep);
    std::sort(first.begin(), first.end());
    std::vector<std::string> want = all;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(first, want) << r.out;
    EXPECT_NE(std::find(sep, got.end(), "Caf\u00e9"), got.end()) << r.out;
    for (const char* w : {"active", "paused", "cancelled", "all"})
      EXPECT_NE(std::find(sep, got.end(), w), got.end()) << w << "\n" << r.out;
    // The value of --flag=value completes with the flag kept before it.
    EXPECT_EQ(got.back(), "--category=Eating out") << r.out;
  }
  EXPECT_FALSE(fs::exists(work_.path() / "PWNED"));
}

// No cache, a cache cut short, another version's: nothing is offered and
// nothing is said; the next command that fetches the list writes it afresh.
TEST_F(CompletionNames, MissingOrDamagedCacheCompletesNothingSilently) {
  if (which("bash").empty()) GTEST_SKIP() << "no bash";
  const char* program = R"SH(source "$SCRIPT"
COMP_WORDS=(budgora expenses list --category ''); COMP_CWORD=4; _budgora
printf '%s|' "${COMPREPLY[@]}"; echo "${#COMPREPLY[@]}"
)SH";
  auto none = shell("bash", program);
  EXPECT_EQ(none.out, "|0\n");
  EXPECT_EQ(none.err, "");

  refresh();
  std::string good;
  {
    std::ifstream f(cacheFile());
    std::stringstream s;
    s << f.rdbuf();
    good = s.str();
  }
  for (std::string bad :
       {good.substr(0, good.size() - 7), std::string("\x00\xff garbage", 10),
        std::string(R"({"version":99,"api_url":")") + base_ + R"(","lists":{}})"}) {
    std::ofstream(cacheFile(), std::ios::trunc | std::ios::binary) << bad;
    auto r = shell("bash", program);
    EXPECT_EQ(r.out, "|0\n") << bad;
    EXPECT_EQ(r.err, "") << bad;
  }
  refresh();
  auto again = shell("bash", program);
  EXPECT_NE(again.out.find("Eating\\ out|"), std::string::npos) << again.out;
}

// Listing the categories refreshes their names as well.
TEST_F(CompletionNames, AListingRefreshesTheNames) {
  auto r = run({"categories"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto names = store::cachedIn(config_.path(), base_, "categories").names;
  EXPECT_EQ(names.size(), 6u);
  EXPECT_NE(std::find(names.begin(), names.end(), "Tom's"), names.end());
}

// The names belong to the account: logging out removes them.
TEST_F(CompletionNames, LogoutForgetsTheNames) {
  refresh();
  ASSERT_TRUE(fs::exists(cacheFile()));
  auto r = run({"logout"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(cacheFile()));
}

}  // namespace
}  // namespace budgora::ledgertest
