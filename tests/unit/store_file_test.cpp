/*
 * Exercises how the credential store picks its directory, names its files, and saves, loads,
 * deletes and recovers a login. The tests run against the real file system and environment: Env
 * redirects the variables that the code under test reads, and TempDir gives it a private directory
 * to write in. FileStoreTest builds a store on one path, and its tests then damage or block that
 * path, or the ".tmp" file beside it, before calling the store again. Errors are checked by kind,
 * and often by message text, because callers can tell the kinds apart. The last test covers the
 * keyring store when no session bus can be reached.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "store/store.h"

namespace budgora::store {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) environment variables for one test and restores them after.
class Env {
 public:
  // A variable that was absent before is unset again, not left set to something, so later tests in
  // the same process start from the environment this one found.
  ~Env() {
    for (const auto& [k, v] : saved_) {
      if (v)
        ::setenv(k.c_str(), v->c_str(), 1);
      else
        ::unsetenv(k.c_str());
    }
  }
  void set(const std::string& k, std::optional<std::string> v) {
    // Only the first change to a name records its old value. A test that sets HOME twice still
    // gets the original back, not its own first value.
    if (!saved_.contains(k)) {
      const char* old = std::getenv(k.c_str());
      // Copied into a string at once, because the pointer from getenv may not survive the setenv
      // below.
      saved_[k] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (v)
      ::setenv(k.c_str(), v->c_str(), 1);
    else
      ::unsetenv(k.c_str());
  }

 private:
  // An empty optional means the variable did not exist before the test; the destructor relies on
  // this to choose between setenv and unsetenv.
  std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh directory for one test, removed with all its contents at scope end. Tests declare it
// before Env, so the environment is restored first and the directory goes last.
class TempDir {
 public:
  // mkdtemp overwrites the six X characters in place, so the template has to be a writable string,
  // and it creates the directory as well as naming it.
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "store-test-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Permission bits only: the mask 07777 drops the file type but keeps setuid, setgid and sticky, so
// comparing with 0600u also proves those are off. A failed stat is reported and yields 0. Links
// are followed.
unsigned mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Reads the whole file without newline translation. A file that cannot be opened reads as empty
// text, so existence needs its own check.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A complete record for one fixed service, stamped with the current time. Tests that compare ages
// overwrite StoredAt afterwards.
Credentials login(std::string access) {
  Credentials c;
  c.APIURL = "https://api.example.test";
  c.AccessToken = std::move(access);
  c.RefreshToken = "refresh";
  c.StoredAt = std::chrono::system_clock::now();
  return c;
}

// Scheme, user info, path and query are dropped, while the port stays as part of the identity.
// Text that holds no URL comes back as it was.
TEST(AccountTest, HostAndPortLowerCased) {
  struct Case {
    std::string url, want;
  };
  const Case cases[] = {
      {"https://api.example.test", "api.example.test"},
      {"https://API.Example.Test/api/v1", "api.example.test"},
      {"http://localhost:8080", "localhost:8080"},
      {"http://localhost:8080/some/path?x=1", "localhost:8080"},
      {"http://[::1]:8080/", "[::1]:8080"},
      {"https://user:pw@example.test:8443", "example.test:8443"},
      {"localhost:8080", "localhost:8080"},
      {"not a url", "not a url"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Account(c.url), c.want) << c.url;
}

// The result must be a single path component. "[::1]:8080" loses its brackets and each of its
// three colons turns into an underscore, giving "__1_8080"; in "../x" the dots may stay because
// the slash is gone.
TEST(SafeNameTest, PathCharactersReplaced) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"localhost:8080", "localhost_8080"},
      {"[::1]:8080", "__1_8080"},
      {"api.example.test", "api.example.test"},
      {"a/b\\c", "a_b_c"},
      {"../x", ".._x"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeName(c.in), c.want) << c.in;
}

TEST(ConfigDirTest, OwnDirectoryCreatedAndTightened) {
  TempDir tmp;
  Env env;
  // Neither "a" nor "a/b" exists yet, so the call has to create the parent as well, and both must
  // end up private.
  auto dir = tmp.path / "a" / "b";
  env.set("BUDGORA_CONFIG_DIR", dir.string());
  auto got = ConfigDir();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, dir);
  EXPECT_EQ(mode(dir), 0700u);
  EXPECT_EQ(mode(tmp.path / "a"), 0700u);

  ::chmod(dir.c_str(), 0755);
  // The directory now exists with mode 0755; a further call must narrow it, not merely accept it.
  ASSERT_TRUE(ConfigDir());
  EXPECT_EQ(mode(dir), 0700u);

  auto lock = LockPath("http://LocalHost:8080/x");
  ASSERT_TRUE(lock);
  EXPECT_EQ(*lock, dir / "refresh-localhost_8080.lock");
  EXPECT_FALSE(fs::exists(*lock)) << "the lock file itself is made by its user";
}

TEST(ConfigDirTest, UserConfigDirectoryFallbacks) {
  TempDir tmp;
  Env env;
  env.set("BUDGORA_CONFIG_DIR", "");
  env.set("XDG_CONFIG_HOME", (tmp.path / "xdg").string());
  auto got = ConfigDir();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, tmp.path / "xdg" / "budgora");

  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("HOME", (tmp.path / "home").string());
  got = ConfigDir();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, tmp.path / "home" / ".config" / "budgora");

  // HOME is still set here, yet a relative XDG path is an error and does not fall back to HOME.
  env.set("XDG_CONFIG_HOME", "relative/dir");
  got = ConfigDir();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "cannot find the user config directory: path in $XDG_CONFIG_HOME is relative");

  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  got = ConfigDir();
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("cannot find the user config directory: "));
}

TEST(ConfigDirTest, UncreatableDirectoryNamesThePath) {
  TempDir tmp;
  Env env;
  // A regular file stands where a parent directory is needed. This fails even for root, which a
  // directory without write permission would not.
  std::ofstream(tmp.path / "file") << "x";
  auto dir = tmp.path / "file" / "sub";
  env.set("BUDGORA_CONFIG_DIR", dir.string());
  auto got = ConfigDir();
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("cannot create " + dir.string() + ": "))
      << got.error().message();
  EXPECT_TRUE(got.error().is(ErrLocal));
}

TEST(OpenTest, SelectsTheStoreByEnvironment) {
  TempDir tmp;
  Env env;
  env.set("BUDGORA_CONFIG_DIR", tmp.path.string());
  for (std::optional<std::string> sel :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("keyring")}) {
    env.set("BUDGORA_CLI_CREDENTIAL_STORE", sel);
    std::ostringstream warn;
    auto s = Open("https://api.example.test", warn);
    // Only the store's name and the silence on the warning stream are checked; nothing is loaded
    // or saved through the keyring.
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ((*s)->Name(), "os-keyring");
    EXPECT_EQ(warn.str(), "");
  }

  env.set("BUDGORA_CLI_CREDENTIAL_STORE", "file");
  std::ostringstream warn;
  auto s = Open("http://LocalHost:8080/api", warn);
  ASSERT_TRUE(s) << s.error().message();
  auto path = tmp.path / "credentials-localhost_8080.json";
  EXPECT_EQ((*s)->Name(), "file (" + path.string() + ")");
  EXPECT_EQ(warn.str(),
            "warning: BUDGORA_CLI_CREDENTIAL_STORE=file: tokens are stored unencrypted in " +
                path.string() + " (development and testing only)\n");

  // The match is exact, including case, and an unknown value is an error, not a quiet fallback to
  // either store.
  for (std::string bad : {"File", "KEYRING", "plain", "fi\nle"}) {
    env.set("BUDGORA_CLI_CREDENTIAL_STORE", bad);
    std::ostringstream w;
    auto r = Open("https://api.example.test", w);
    ASSERT_FALSE(r) << bad;
    // The rejected value is shown quoted with its newline escaped, so the message stays on one
    // line.
    std::string shown = bad == "fi\nle" ? "\"fi\\nle\"" : "\"" + bad + "\"";
    EXPECT_EQ(r.error().message(),
              "BUDGORA_CLI_CREDENTIAL_STORE must be \"keyring\" or \"file\", not " + shown);
  }
}

TEST(OpenTest, OneLoginPerHostAndPort) {
  TempDir tmp;
  Env env;
  env.set("BUDGORA_CONFIG_DIR", tmp.path.string());
  env.set("BUDGORA_CLI_CREDENTIAL_STORE", "file");
  std::ostringstream w;
  // The two URLs differ in letter case and path but share the account "example.test", so both
  // stores must use the same file.
  auto a = Open("https://Example.test", w);
  auto b = Open("https://example.test/api/v2", w);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE((*a)->Save(login("shared")));
  auto got = (*b)->Load();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->AccessToken, "shared");
}

// Members are initialized in declaration order, and path needs tmp just as store needs path, so
// the order must stay. Each test gets a new fixture and therefore starts with no record.
class FileStoreTest : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path path = tmp.path / "credentials-x.json";
  std::shared_ptr<Store> store = newFileStore(path);
};

TEST_F(FileStoreTest, SaveLoadReplaceDelete) {
  auto none = store->Load();
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(ErrNoCredentials));
  ASSERT_TRUE(store->Delete()) << "deleting nothing is fine";

  Credentials c = login("first");
  ASSERT_TRUE(store->Save(c));
  // The file holds exactly the text of json(true), with nothing added around it.
  EXPECT_EQ(slurp(path), c.json(true));
  EXPECT_EQ(mode(path), 0600u);
  auto back = store->Load();
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, c);

  Credentials d = login("second");
  ASSERT_TRUE(store->Save(d));
  EXPECT_EQ(store->Load()->AccessToken, "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1)
      << "no temporary file left behind";

  ASSERT_TRUE(store->Delete());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(store->Load().error().is(ErrNoCredentials));
  ASSERT_TRUE(store->Delete());
}

TEST_F(FileStoreTest, SaveTightensWiderPermissions) {
  std::ofstream(path) << "{}";
  ::chmod(path.c_str(), 0644);
  // A leftover temporary file with wide permissions, and one that is a link
  // pointing elsewhere: neither is written through.
  auto tmpName = fs::path(path.string() + ".tmp");
  auto victim = tmp.path / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, tmpName);
  ASSERT_TRUE(store->Save(login("tight")));
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(slurp(victim), "keep");
  // symlink_status examines the link itself; a plain exists would follow it and report on the
  // victim.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmpName)));

  std::ofstream(tmpName) << "old";
  ::chmod(tmpName.c_str(), 0666);
  // The leftover was open to all with 0666, so a final mode of 0600 shows that its permissions
  // were not carried over.
  ASSERT_TRUE(store->Save(login("again")));
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_FALSE(fs::exists(tmpName));
}

TEST_F(FileStoreTest, UnreadableAndEmptyRecords) {
  std::ofstream(path) << "{}";
  // A valid object without tokens counts as no login, whereas text that does not parse is an
  // unreadable record.
  EXPECT_TRUE(store->Load().error().is(ErrNoCredentials));
  std::ofstream(path, std::ios::trunc) << "not json";
  auto r = store->Load();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("stored credentials are unreadable: "));
}

// Every damaged form is ErrUnreadable and names the file; none is mistaken
// for "no login" or for a local failure, and a FIFO does not hang the read.
TEST_F(FileStoreTest, DamagedRecordsNameTheFile) {
  // The lambdas capture by reference and run later in the loop, after the previous case's remains
  // are cleared.
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string why;  // how the reason after the path starts
  } cases[] = {
      {"empty", [&] { std::ofstream(path, std::ios::trunc); }, ""},
      {"truncated", [&] { std::ofstream(path, std::ios::trunc) << R"({"access_token": "a)"; }, ""},
      {"array", [&] { std::ofstream(path, std::ios::trunc) << "[]"; },
       "the record is not a JSON object"},
      {"wrong member type",
       [&] { std::ofstream(path, std::ios::trunc) << R"({"access_token":5})"; },
       "member \"access_token\" is not a string"},
      {"directory", [&] { fs::create_directory(path); }, "a directory, not a file"},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"huge",
       [&] {
         std::ofstream f(path, std::ios::trunc);
         // 2 << 20 is 2,097,152 letters inside well-formed JSON, so size is the only ground for
         // refusal.
         f << "{\"access_token\": \"" << std::string(2 << 20, 'a') << "\"}";
       },
       "far too large for a login record"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // An earlier case may have left a directory or a FIFO. Opening that FIFO for writing with no
    // reader would block the "huge" case.
    fs::remove_all(path);
    k.make();
    auto r = store->Load();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(ErrUnreadable));
    EXPECT_FALSE(r.error().is(ErrNoCredentials));
    EXPECT_FALSE(r.error().is(ErrLocal));
    const std::string head = "stored credentials are unreadable: " + path.string() + ": ";
    EXPECT_TRUE(r.error().message().starts_with(head + k.why)) << r.error().message();
    EXPECT_GT(r.error().message().size(), head.size()) << "the reason is given";
  }
}

// Delete takes away an empty directory in the file's place, but never one
// that holds something; that is a local failure naming the path.
TEST_F(FileStoreTest, DeleteRemovesOnlyAnEmptyDirectory) {
  fs::create_directory(path);
  ASSERT_TRUE(store->Delete());
  EXPECT_FALSE(fs::exists(path));

  // The entry inside makes the directory non-empty, so it and its contents must survive the call.
  fs::create_directories(path / "keep");
  auto r = store->Delete();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrLocal));
  EXPECT_EQ(r.error().message(), "remove " + path.string() + ": Directory not empty");
  EXPECT_TRUE(fs::exists(path / "keep"));
}

TEST_F(FileStoreTest, FailedSaveKeepsThePreviousFile) {
  ASSERT_TRUE(store->Save(login("kept")));
  // The rename target is now a non-empty directory: the rename fails.
  auto blocked = newFileStore(tmp.path / "dir");
  fs::create_directories(tmp.path / "dir" / "inside");
  auto r = blocked->Save(login("lost"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrLocal)) << r.error().message();
  // The new record was to be moved from "dir.tmp" onto "dir"; after the failed rename that
  // temporary file must not stay behind with tokens in it.
  EXPECT_FALSE(fs::exists(tmp.path / "dir.tmp"));
  EXPECT_EQ(store->Load()->AccessToken, "kept");
}

// A save killed between writing its new record and putting it in place
// leaves that record beside the file. Under the refresh lock it finishes the
// replacement when it is whole, newer and for the same service; anything else
// left there is removed and the stored login stays.
TEST_F(FileStoreTest, RecoverFinishesOnlyAWholeNewerSave) {
  const fs::path tmpName = path.string() + ".tmp";
  // One clock reading serves all the records, so their order is fixed: older is three hours back,
  // old two hours, fresh now.
  const auto now = std::chrono::system_clock::now();
  Credentials old = login("old");
  old.StoredAt = now - std::chrono::hours(2);
  Credentials fresh = login("new");
  fresh.StoredAt = now;
  // Copied from fresh so that it differs in the service alone; its age cannot be why it is
  // refused.
  Credentials elsewhere = fresh;
  elsewhere.APIURL = "https://other.example.test";
  Credentials older = login("older");
  older.StoredAt = now - std::chrono::hours(3);
  const std::string whole = fresh.json(true);
  struct Case {
    const char* name;
    std::optional<Credentials> stored;  // none: no file
    std::function<void()> leave;        // what the cut-off save left
    std::string want;                   // the access token read after; "" none
  } cases[] = {
      {"whole and newer", old, [&] { std::ofstream(tmpName) << whole; }, "new"},
      {"no file yet", std::nullopt, [&] { std::ofstream(tmpName) << whole; }, "new"},
      {"cut short", old, [&] { std::ofstream(tmpName) << whole.substr(0, whole.size() / 2); },
       "old"},
      {"empty", old, [&] { std::ofstream(tmpName) << ""; }, "old"},
      {"older", old, [&] { std::ofstream(tmpName) << older.json(true); }, "old"},
      {"another service", old, [&] { std::ofstream(tmpName) << elsewhere.json(true); }, "old"},
      {"a link", old,
       [&] {
         // The target holds the same whole, newer record that is accepted elsewhere, so being a
         // link is the only reason to refuse it.
         std::ofstream(tmp.path / "target") << whole;
         fs::create_symlink(tmp.path / "target", tmpName);
       },
       "old"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Case "no file yet" needs the record of the case before it gone. The temporary file is not
    // cleared here, because Recover must already have removed it.
    fs::remove(path);
    fs::remove(tmp.path / "target");
    if (k.stored) {
      // Saving has to come before leave(), since a save clears away whatever lies at the temporary
      // name.
      ASSERT_TRUE(store->Save(*k.stored));
    }
    k.leave();
    // A leftover counts as an interrupted save whether or not it is usable; Recover must clear
    // that state in both outcomes.
    EXPECT_TRUE(store->Interrupted());
    ASSERT_TRUE(store->Recover()) << "recover";
    EXPECT_FALSE(store->Interrupted());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmpName)));
    auto got = store->Load();
    ASSERT_TRUE(got) << got.error().message();
    // In case "older" the leftover is three hours old and the stored record two, so the stored
    // token is still read.
    EXPECT_EQ(got->AccessToken, k.want);
  }
  // A link's target is never moved or written.
  EXPECT_EQ(slurp(tmp.path / "target"), whole);

  // Logging out removes a leftover with the record.
  std::ofstream(tmpName) << whole;
  ASSERT_TRUE(store->Delete());
  EXPECT_FALSE(fs::exists(tmpName));
  EXPECT_FALSE(fs::exists(path));
}

TEST(KeyringWithoutBusTest, NoSessionBusIsNoKeyring) {
  TempDir tmp;
  Env env;
  env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // D-Bus clients may look for a socket named "bus" in this directory when no address is set, so
  // it points at an empty one to keep the developer's real session bus out of reach.
  env.set("XDG_RUNTIME_DIR", tmp.path.string());
  for (std::optional<std::string> addr :
       {std::optional<std::string>(), std::optional<std::string>("autolaunch:")}) {
    env.set("DBUS_SESSION_BUS_ADDRESS", addr);
    // Creating the store reports nothing; the missing bus shows up in each operation instead.
    auto s = newKeyringStore("example.test");
    auto l = s->Load();
    ASSERT_FALSE(l);
    EXPECT_TRUE(l.error().is(ErrNoKeyring)) << l.error().message();
    EXPECT_TRUE(l.error().message().starts_with("no OS keyring available: "));
    auto sv = s->Save(login("x"));
    ASSERT_FALSE(sv);
    EXPECT_TRUE(sv.error().is(ErrNoKeyring));
    // Deleting fails as well, unlike the file store where deleting nothing succeeds: without a
    // keyring it cannot be known whether a login remains.
    auto d = s->Delete();
    ASSERT_FALSE(d);
    EXPECT_TRUE(d.error().is(ErrNoKeyring));
  }
}

}  // namespace
}  // namespace budgora::store
