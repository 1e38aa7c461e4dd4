/*
 * Checks when the program may update itself and which reason is given when it may not. The fixture
 * clears the variables listed in it and points HOME into a scratch directory, so the default tool
 * directories fall where a test can create them. The tests go from the single questions
 * (versionOff, managed, managingTool, writable) to the combined answers, statusFor and blockedFor.
 * Those two take the program's path as a Result, which lets a test hand in a failed lookup or an
 * invented path, while Status and Blocked take the version alone.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "update/eligibility.h"

namespace fs = std::filesystem;

namespace budgora::update {
namespace {

// Every variable the decisions read, cleared for each test and restored after.
class Eligibility : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, but TearDown still runs and puts the
  // variables back.
  void SetUp() override {
    for (const char* name : {"BUDGORA_NO_AUTO_UPDATE", "HOME", "GOBIN", "GOPATH",
                             "CARGO_INSTALL_ROOT", "CARGO_HOME"}) {
      const char* v = getenv(name);
      // An unset variable is kept as nullopt, apart from one set to an empty string, so TearDown
      // can restore either state. The value has to be copied before unsetenv, which may invalidate
      // the pointer from getenv.
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(name);
    }
    // mkdtemp writes the generated name over the X characters, so it needs this mutable string and
    // not a literal.
    std::string tmpl = (fs::temp_directory_path() / "budgora-elig-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Resolved once here, so that paths built from dir_ still compare equal to resolved ones when
    // the temp directory is reached through a link.
    dir_ = fs::canonical(tmpl);
    // The home directory itself is not created; a test that needs something below it makes it with
    // mk.
    setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, v] : saved_) {
      if (v)
        setenv(name.c_str(), v->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // The error_code overload does not throw, so a failed cleanup cannot hide the result of the
    // test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A directory under the test's scratch directory, created.
  fs::path mk(const std::string& rel) {
    fs::path p = dir_ / rel;
    // Directories that exist already are no error, so a test may call mk for a path and later for
    // one below it.
    fs::create_directories(p);
    return p;
  }

  fs::path dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Takes the place of a failed lookup of the running program. Its text comes back in the message
// that blockedFor builds.
const Result<fs::path> kNotFound = fail("readlink failed");

TEST_F(Eligibility, VersionOffReasons) {
  struct Case {
    const char* version;
    const char* want;
  };
  // Build metadata outranks the pre-release part: "1.4.0-rc.1+abc" has both and is reported as a
  // dev build. A leading "v" also makes the version a dev build.
  const Case cases[] = {
      {"1.4.0", ""},
      {"dev", "dev build"},
      {"", "dev build"},
      {"v1.4.0", "dev build"},
      {"1.4.0+abc", "dev build"},
      {"1.4.0-rc.1+abc", "dev build"},
      {"1.4.0-rc.1", "pre-release"},
  };
  for (const Case& c : cases) EXPECT_EQ(versionOff(c.version), c.want) << c.version;

  setenv("BUDGORA_NO_AUTO_UPDATE", "", 1);
  EXPECT_EQ(versionOff("1.4.0"), "") << "an empty value does not opt out";
  // The value is not read as a boolean: "0" and "false" opt out just as "1" does. The variable
  // also wins over the version, so "dev" yields its name and not "dev build".
  for (const char* value : {"1", "0", "false"}) {
    setenv("BUDGORA_NO_AUTO_UPDATE", value, 1);
    for (const char* version : {"1.4.0", "dev", "1.4.0-rc.1"})
      EXPECT_EQ(versionOff(version), "BUDGORA_NO_AUTO_UPDATE") << value << " " << version;
  }
}

TEST_F(Eligibility, StatusInOrder) {
  // Only the directory is created, never the program, so "on" depends on the place and not on an
  // existing file.
  fs::path exe = mk("opt/bin") / "budgora";
  Result<fs::path> here = exe;
  EXPECT_EQ(statusFor("1.4.0", here), "on");
  EXPECT_EQ(statusFor("dev", here), "off: dev build");
  EXPECT_EQ(statusFor("1.4.0-rc.1", here), "off: pre-release");
  EXPECT_EQ(statusFor("1.4.0+meta", here), "off: dev build");
  // A failed lookup shares its reason with a directory that cannot be written; only blockedFor
  // tells the two apart.
  EXPECT_EQ(statusFor("1.4.0", kNotFound), "off: not writable");
  EXPECT_EQ(statusFor("dev", kNotFound), "off: dev build") << "the version is looked at first";
  EXPECT_EQ(statusFor("1.4.0", Result<fs::path>(dir_ / "missing/budgora")), "off: not writable");
  // The managed reason comes before the writable one: this directory need not exist, yet the
  // answer is not "not writable".
  EXPECT_EQ(statusFor("1.4.0", Result<fs::path>("/nix/store/abc123-budgora-1.4.0/bin/budgora")),
            "off: managed install");

  setenv("BUDGORA_NO_AUTO_UPDATE", "0", 1);
  EXPECT_EQ(statusFor("1.4.0", here), "off: BUDGORA_NO_AUTO_UPDATE");
  EXPECT_EQ(Status("1.4.0"), "off: BUDGORA_NO_AUTO_UPDATE");
}

TEST_F(Eligibility, StatusOfTheRunningProgram) {
  EXPECT_EQ(Status("dev"), "off: dev build");
  EXPECT_EQ(Status("1.4.0-rc.1"), "off: pre-release");
  // The test binary lives in a build directory we can write (unless a package
  // manager path happens to hold the build tree).
  Result<fs::path> exe = Executable();
  ASSERT_TRUE(exe.has_value()) << exe.error().message();
  std::string want = managed(*exe) ? "off: managed install" : "on";
  EXPECT_EQ(Status("1.4.0"), want);
}

TEST_F(Eligibility, ExecutableIsTheResolvedRunningFile) {
  Result<fs::path> exe = Executable();
  ASSERT_TRUE(exe.has_value()) << exe.error().message();
  EXPECT_TRUE(exe->is_absolute());
  // The C library takes this name from argv[0], so the check holds only while the test binary is
  // started under its own file name.
  EXPECT_EQ(exe->filename(), program_invocation_short_name);
  EXPECT_TRUE(fs::is_regular_file(*exe));
  EXPECT_FALSE(fs::is_symlink(*exe));
  EXPECT_EQ(*exe, fs::canonical(*exe));
}

TEST_F(Eligibility, ManagedByPackageManagerPaths) {
  struct Case {
    const char* path;
    bool want;
  };
  // These answers come from the path text alone, as nothing is created here. "/opt/nix/budgora"
  // shows that a directory called nix is not enough, and the C: case that backslashes separate
  // names too.
  const Case cases[] = {
      {"/nix/store/abc-budgora/bin/budgora", true},
      {"/opt/homebrew/bin/budgora", true},
      {"/usr/local/Cellar/budgora/1.4.0/bin/budgora", true},
      {"/home/linuxbrew/.linuxbrew/bin/budgora", true},
      {"C:\\nix\\store\\x\\budgora.exe", true},
      {"/usr/local/bin/budgora", false},
      {"/opt/nix/budgora", false},
      {"/usr/local/cellar/budgora", false},  // the directory names are case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(managed(c.path), c.want) << c.path;
}

// The Debian package's marker beside the program makes it managed: status,
// refusal and the tool named in it; the same program copied elsewhere is not.
TEST_F(Eligibility, TheDebianPackagesProgramIsManaged) {
  // Builds the installed layout, with the program in usr/bin and the marker below usr/share. The
  // first checks run without the marker, so the change in the answers can only come from adding
  // it.
  fs::path usr = mk("root/usr");
  mk("root/usr/bin");
  fs::path exe = usr / "bin" / "budgora";
  { std::ofstream(exe) << "x"; }
  EXPECT_FALSE(managed(exe));
  EXPECT_EQ(statusFor("1.4.0", exe), "on");

  // The directory must exist before the marker is written, because ofstream creates no directories
  // and would fail silently.
  mk("root/usr/share/budgora");
  { std::ofstream(usr / PackagedMarker) << "dpkg\n"; }
  EXPECT_TRUE(managed(exe));
  EXPECT_EQ(statusFor("1.4.0", exe), "off: managed install");
  EXPECT_EQ(
      blockedFor("1.4.0", exe),
      exe.string() +
          " is managed by a package manager or `apt install budgora`; update it with that tool");
  // The reasons of the version still come first.
  EXPECT_EQ(statusFor("dev", exe), "off: dev build");

  // The bytes are the same as in the packaged program, so the answer depends on where the file
  // lies and not on what it holds.
  fs::path copy = mk("elsewhere/bin") / "budgora";
  fs::copy_file(exe, copy);
  EXPECT_FALSE(managed(copy));
  // A directory of that name is not the marker.
  fs::path other = mk("other/usr/share/budgora/packaged").parent_path().parent_path().parent_path();
  // The mk call above made a directory at the marker's place, and three steps up from "packaged"
  // lead back to other/usr.
  mk("other/usr/bin");
  EXPECT_FALSE(managed(other / "bin" / "budgora"));
}

TEST_F(Eligibility, ManagedBySourcePackageToolDirectories) {
  // Defaults under the home directory.
  EXPECT_TRUE(managed(mk("home/go/bin") / "budgora"));
  EXPECT_TRUE(managed(mk("home/.cargo/bin") / "budgora"));
  EXPECT_FALSE(managed(mk("home/bin") / "budgora"));
  EXPECT_FALSE(managed(mk("home/go/bin/sub") / "budgora")) << "only the directory itself";
  EXPECT_EQ(managingTool(dir_ / "home/go/bin/budgora"), "go install");
  EXPECT_EQ(managingTool(dir_ / "home/.cargo/bin/budgora"), "cargo install");

  // The tools' own settings replace the defaults.
  setenv("GOPATH", (dir_ / "gp").c_str(), 1);
  setenv("CARGO_HOME", (dir_ / "ch").c_str(), 1);
  // The directory still exists from the checks above; it stops counting only because GOPATH now
  // points elsewhere.
  EXPECT_FALSE(managed(dir_ / "home/go/bin/budgora"));
  EXPECT_FALSE(managed(dir_ / "home/.cargo/bin/budgora"));
  EXPECT_TRUE(managed(mk("gp/bin") / "budgora"));
  EXPECT_TRUE(managed(mk("ch/bin") / "budgora"));

  // Only the first GOPATH entry receives installs; GOBIN and
  // CARGO_INSTALL_ROOT win over the rest.
  setenv("GOPATH", (dir_ / "gp1").string().append(":").append((dir_ / "gp2").string()).c_str(), 1);
  EXPECT_TRUE(managed(mk("gp1/bin") / "budgora"));
  EXPECT_FALSE(managed(mk("gp2/bin") / "budgora"));
  // GOBIN names the directory itself, while GOPATH and CARGO_INSTALL_ROOT name a root with "bin"
  // below it: the matches are gobin/budgora but root/bin/budgora.
  setenv("GOBIN", (dir_ / "gobin").c_str(), 1);
  setenv("CARGO_INSTALL_ROOT", (dir_ / "root").c_str(), 1);
  EXPECT_FALSE(managed(dir_ / "gp1/bin/budgora"));
  EXPECT_FALSE(managed(dir_ / "ch/bin/budgora"));
  EXPECT_TRUE(managed(mk("gobin") / "budgora"));
  EXPECT_TRUE(managed(mk("root/bin") / "budgora"));
  EXPECT_EQ(managingTool(dir_ / "root/bin/budgora"), "cargo install");

  // A relative setting names no fixed place.
  setenv("GOBIN", "rel/bin", 1);
  // This is the very path that "rel/bin" would give when joined to the current directory, and it
  // still does not match.
  EXPECT_FALSE(managed(fs::current_path() / "rel/bin/budgora"));
}

TEST_F(Eligibility, ToolDirectoryLinksAreResolved) {
  fs::path real = mk("real-bin");
  fs::create_directory_symlink(real, dir_ / "link-bin");
  // The setting names the link while the program's path names the real directory, so comparing the
  // two as plain text would miss the match.
  setenv("GOBIN", (dir_ / "link-bin").c_str(), 1);
  EXPECT_TRUE(managed(real / "budgora"));
  // A path that is not clean still names the same directory.
  setenv("GOBIN", (dir_.string() + "/./real-bin/").c_str(), 1);
  EXPECT_TRUE(managed(real / "budgora"));
}

TEST_F(Eligibility, WritableDirectories) {
  fs::path d = mk("w");
  EXPECT_TRUE(writable(d));
  EXPECT_TRUE(fs::is_empty(d)) << "the scratch file is removed";
  // Tests may run as root, whom permissions do not stop: use places that
  // cannot take a new file at all.
  EXPECT_FALSE(writable(dir_ / "does-not-exist"));
  EXPECT_FALSE(writable("/proc"));
  EXPECT_FALSE(writable("/proc/self"));
  fs::path file = d / "plain-file";
  {
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  EXPECT_FALSE(writable(file)) << "a file is not a directory";
}

TEST_F(Eligibility, BlockedReasons) {
  fs::path exe = mk("opt/bin") / "budgora";
  Result<fs::path> here = exe;
  // An empty string means that nothing blocks the update.
  EXPECT_EQ(blockedFor("1.4.0", here), "");
  EXPECT_EQ(blockedFor("1.4.0-rc.1", here), "") << "pre-releases may still update by hand";
  setenv("BUDGORA_NO_AUTO_UPDATE", "1", 1);
  EXPECT_EQ(blockedFor("1.4.0", here), "") << "the opt-out is for background updates only";
  unsetenv("BUDGORA_NO_AUTO_UPDATE");

  const std::string dev =
      "this is a development build; install a release from https://budgora.com/cli";
  EXPECT_EQ(blockedFor("dev", here), dev);
  EXPECT_EQ(blockedFor("1.4.0+abc", here), dev);
  // As in statusFor, the version is judged before the path, so the failed lookup is not mentioned.
  EXPECT_EQ(blockedFor("dev", kNotFound), dev);
  EXPECT_EQ(Blocked("dev"), dev);

  EXPECT_EQ(blockedFor("1.4.0", kNotFound), "cannot find the budgora binary: readlink failed");
  // The tool named in the message varies: `go install` for this store path, `cargo install` for
  // the Cargo directory below, and `apt install budgora` in the Debian test.
  EXPECT_EQ(blockedFor("1.4.0", Result<fs::path>("/nix/store/abc-budgora/bin/budgora")),
            "/nix/store/abc-budgora/bin/budgora is managed by a package manager or `go install`; "
            "update it with that tool");
  fs::path cargo = mk("home/.cargo/bin") / "budgora";
  EXPECT_EQ(blockedFor("1.4.0", Result<fs::path>(cargo)),
            cargo.string() +
                " is managed by a package manager or `cargo install`; update it with that tool");
  // The directory is never created, so writing fails even for root. The message names the
  // directory and not the program.
  fs::path gone = dir_ / "gone" / "budgora";
  EXPECT_EQ(blockedFor("1.4.0", Result<fs::path>(gone)),
            "budgora cannot write to " + (dir_ / "gone").string() +
                "; rerun the installer from https://budgora.com/cli");
}

}  // namespace
}  // namespace budgora::update
