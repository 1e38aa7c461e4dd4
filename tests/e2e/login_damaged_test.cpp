// A damaged credentials file as processes meet it: every command names the
// file and sends the person to `login`, `login` replaces it, `logout` removes
// it; and a login that cannot be kept is a local failure naming the path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "e2e/login_support.h"

using namespace budgora;
using apptest::errLines;
using logintest::SignIn;

namespace {

namespace fs = std::filesystem;

// Compared for equality with `error.hint` in the `--json` document, so a changed word in the
// program's hint fails the test.
const std::string kHintLogin = "a person runs `budgora login`; do not retry in a loop";

// Starts without a stored login: the base fixture starts a sandbox and writes the browser script
// but signs nobody in, so each test puts its own obstacle where the record or the lock belongs.
class Damaged : public SignIn {
 protected:
  // Derived from `base_`, so it is meaningful once SetUp has run. The name has to equal the one
  // the program computes; if the two drifted apart, the tests would damage a file the program
  // never opens.
  fs::path credentials() const {
    return config_.path() / ("credentials-" + store::safeName(store::Account(base_)) + ".json");
  }
  fs::path lockFile() const {
    return config_.path() / ("refresh-" + store::safeName(store::Account(base_)) + ".lock");
  }

  // `make` expects nothing at the path it is given, which is why the tests call `remove_all` right
  // before it.
  struct Damage {
    std::string name;
    std::function<void(const fs::path&)> make;
  };

  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next process starts.
  static void write(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::vector<Damage> damages() const {
    return {
        {"empty", [](const fs::path& p) { write(p, ""); }},
        {"truncated JSON",
         [](const fs::path& p) { write(p, "{\n  \"api_url\": \"http://x\",\n  \"access_tok"); }},
        {"an array", [](const fs::path& p) { write(p, "[]"); }},
        {"random bytes",
         [](const fs::path& p) {
           // A NUL is the second byte, so the string is built with an explicit length; from the
           // bare literal it would end after one byte.
           write(p, std::string("\x8f\x00\xff\x1b]0;owned\x07\xc3\x28 garbage\x9b", 22));
         }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
    };
  }

  // The one stderr line that says what is wrong, naming the file.
  std::string unreadableAt() const {
    // Ends at the colon because the reason that follows differs with the kind of damage; callers
    // use this as the start of a line or message and leave the reason open.
    return "stored credentials are unreadable: " + credentials().string() + ": ";
  }
};

// Exactly one line of standard error starts with `head` and ends with `tail`.
::testing::AssertionResult oneLine(const std::string& err, const std::string& head,
                                   const std::string& tail) {
  int found = 0;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    // A last line without a line break still counts: `end` becomes the size, `at` moves past it
    // and the loop stops.
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(at, end - at);
    // The length test keeps head and tail from sharing characters: with head "ab" and tail "bc",
    // the line "abc" passes both matches but has 3 characters, not 4. An empty tail leaves a plain
    // prefix match.
    if (line.starts_with(head) && line.ends_with(tail) && line.size() >= head.size() + tail.size())
      ++found;
    at = end + 1;
  }
  // A repeated message fails just as a missing one does.
  if (found == 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << found << " lines \"" << head << "…" << tail << "\" in:\n"
                                       << err;
}

}  // namespace

TEST_F(Damaged, EveryCommandNamesTheFileAndLoginReplacesIt) {
  for (const auto& d : damages()) {
    SCOPED_TRACE(d.name);
    // The round before ended with a good record from `login`, and one kind of damage is a
    // directory; `remove_all` clears either and accepts a missing path.
    fs::remove_all(credentials());
    d.make(credentials());
    // Emptied per round, so that the checks for requests that must not appear see this round's
    // traffic alone.
    sb_->clearLog();

    auto who = run({"whoami"});
    EXPECT_EQ(who.code, 3) << who.err;
    EXPECT_EQ(who.out, "");
    // The first line break is also the last character, as in "abc\n", where 3 equals 4 - 1: no
    // second line follows.
    EXPECT_EQ(errLines(who.err).find('\n'), errLines(who.err).size() - 1) << who.err;
    EXPECT_TRUE(
        oneLine(who.err, "budgora: " + unreadableAt(), "; run `budgora login` to replace them"));
    EXPECT_EQ(who.err.find("retry later"), std::string::npos) << who.err;

    auto doc = run({"whoami", "--json"});
    EXPECT_EQ(doc.code, 3);
    auto v = jsonx::Decode(doc.out);
    ASSERT_TRUE(v) << doc.out;
    EXPECT_EQ(jsonx::Str(*v, "error", "code"), "login_required");
    EXPECT_EQ(jsonx::Str(*v, "error", "hint"), kHintLogin);
    EXPECT_TRUE(jsonx::Str(*v, "error", "message").starts_with(unreadableAt())) << doc.out;
    // Covers both `whoami` runs above, since the log was last cleared before them.
    EXPECT_TRUE(sb_->requests("GET", "/api/v1/me").empty()) << "nothing is sent";

    auto in = run({"login"});
    ASSERT_EQ(in.code, 0) << in.err;
    EXPECT_EQ(in.out, "Logged in as demo@budgora.test\n");
    EXPECT_TRUE(
        oneLine(in.err, "budgora: warning: " + unreadableAt(), "; signing in replaces them"));
    // The leading line break demands a line before the prompt, so the warning has to come first.
    EXPECT_TRUE(errLines(in.err).find("\nOpen this URL to sign in to Budgora:\n") !=
                std::string::npos)
        << in.err;
    // Read back through the store class rather than the program, which shows that a loadable
    // record now stands where the damage was.
    auto c = stored();
    ASSERT_TRUE(c) << c.error().message();
    EXPECT_EQ(c->Email, "demo@budgora.test");
    // Nothing in the damaged record could be revoked.
    EXPECT_TRUE(sb_->requests("POST", "/api/v1/oauth/revoke").empty());

    auto after = run({"whoami"});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_TRUE(after.out.starts_with("Email:            demo@budgora.test\n")) << after.out;
  }
}

TEST_F(Damaged, LogoutRemovesTheFile) {
  // `status` is what standard error holds after the warning line. With `--json` the result goes to
  // standard output and nothing follows the warning.
  struct Mode {
    std::vector<std::string> flags;
    std::string out, status;
  } modes[] = {
      {{}, "", "Logged out.\n"},
      {{"--json"}, "{\n  \"logged_out\": true,\n  \"revoked\": false\n}\n", ""},
  };
  for (const auto& m : modes) {
    for (const auto& d : damages()) {
      SCOPED_TRACE(d.name + (m.flags.empty() ? "" : " --json"));
      fs::remove_all(credentials());
      d.make(credentials());
      sb_->clearLog();
      std::vector<std::string> args{"logout"};
      args.insert(args.end(), m.flags.begin(), m.flags.end());

      auto r = run(args);
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.out, m.out);
      // `symlink_status` does not follow links, so even a dangling link left at the path would
      // count as still there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(credentials())));
      EXPECT_TRUE(oneLine(r.err, "budgora: warning: " + unreadableAt(),
                          "; removed them without disconnecting on the server: remove \"Budgora "
                          "CLI\" in Budgora under Account > Connected apps"));
      // The length of what follows the first line break: "W\nLogged out.\n" has 14 characters and
      // the break at 1, so 14 - 1 - 1 = 12, the size of "Logged out.\n".
      EXPECT_EQ(errLines(r.err).size() - errLines(r.err).find('\n') - 1, m.status.size())
          << "one warning line, then the status: " << r.err;
      EXPECT_TRUE(sb_->requests("POST", "/api/v1/oauth/revoke").empty());

      auto again = run({"logout"});
      EXPECT_EQ(again.code, 0) << again.err;
      EXPECT_EQ(errLines(again.err), "Not logged in.\n");
    }
  }
}

// A login that cannot be kept on this computer is exit 1 with the path and the
// system's reason, never "retry later"; what was stored before stays.
TEST_F(Damaged, ALoginThatCannotBeKeptIsALocalFailure) {
  struct Case {
    std::string name;
    // Runs inside the loop, just before the login it is to obstruct, so one case's obstacle is not
    // there during another's.
    std::function<void()> prepare;
    std::string configDir;  // empty: the fixture's
    std::string want;       // the start of the message
  } cases[] = {
      {"the temporary name is taken by a directory",
       [&] { fs::create_directories(credentials().string() + ".tmp/inside"); }, "",
       "remove " + credentials().string() + ".tmp: Is a directory"},
      {"a damaged directory that holds something",
       [&] { fs::create_directories(credentials() / "keep"); }, "",
       "remove " + credentials().string() + ": Directory not empty"},
      {"a configuration folder that cannot be made", [] {},
       (config_.path() / "file" / "sub").string(),
       "cannot create " + (config_.path() / "file" / "sub").string() + ": Not a directory"},
  };
  // A plain file where the last case wants a parent folder: making "file/sub" then fails with "Not
  // a directory". It must exist before the loop.
  std::ofstream(config_.path() / "file") << "x";
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    k.prepare();
    auto o = opts();
    if (!k.configDir.empty()) o.configDir = k.configDir;
    // Calls the harness directly because the fixture's `run` builds its own options and would
    // ignore the changed `configDir`.
    auto r = e2e::run({"login"}, o);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(oneLine(r.err, "budgora: " + k.want, "")) << r.err;
    EXPECT_EQ(r.err.find("retry later"), std::string::npos) << r.err;

    // Runs against the same obstacle, so the failed plain login must not have cleared it away.
    auto doc = e2e::run({"login", "--json"}, o);
    EXPECT_EQ(doc.code, 1);
    auto v = jsonx::Decode(doc.out);
    ASSERT_TRUE(v) << doc.out;
    EXPECT_EQ(jsonx::Str(*v, "error", "code"), "failed");
    EXPECT_TRUE(jsonx::Str(*v, "error", "message").starts_with(k.want)) << doc.out;
    EXPECT_EQ(jsonx::Str(*v, "error", "hint"),
              "fix the file or folder named in the message (permissions, free space), then retry");
    // Both obstacles can be directories with content, which `remove_all` takes whole; one left
    // behind would change the next case's error.
    fs::remove_all(credentials().string() + ".tmp");
    fs::remove_all(credentials());
  }
}

// A configuration folder this user may not write: the lock, then the record,
// cannot be made. Root ignores folder permissions, so it runs without the
// capability that lets it.
TEST_F(Damaged, AReadOnlyConfigurationFolder) {
  struct Case {
    std::string name;
    // Picks the step that fails. Without a lock file, creating it is denied; with one, the lock
    // can be opened and the failure moves on to the record's temporary file.
    bool lockExists;
    std::string want;
  } cases[] = {
      {"no lock yet", false,
       "could not take the refresh lock " + lockFile().string() + ": open: Permission denied"},
      {"the lock is there", true, "open " + credentials().string() + ".tmp: Permission denied"},
  };
  auto o = opts();
  if (::geteuid() == 0)
    o.launcher = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove(lockFile());
    // Has to come before the folder loses its write permission, or the test itself could be
    // refused.
    if (k.lockExists) std::ofstream(lockFile()) << "";
    // Read and execute still allow listing the folder and opening files in it, but no entry can be
    // created.
    fs::permissions(config_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto r = e2e::run({"login"}, o);
    // Restored before any check, so the next round can remove and create the lock and the
    // temporary folder can be cleaned up.
    fs::permissions(config_.path(), fs::perms::owner_all);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(oneLine(r.err, "budgora: " + k.want, "")) << r.err;
    EXPECT_FALSE(fs::exists(credentials()));
  }
}
