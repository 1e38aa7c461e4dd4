// `update` with real signed releases served by the sandbox: the installation
// that works, and every tampered or wrong release refused with its message
// while the installed program stays byte for byte what it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <random>

#include "e2e/update_support.h"
#include "jsonx/jsonx.h"

namespace budgora::updatetest {
namespace {

// Runs `update` from a program copy installed in a temporary folder against a local release
// server, then checks exit codes, messages and the files on disk. Tests publish into tree_, which
// the sandbox serves, and start the installed copy through run(), whose environment supplies the
// sandbox's URL and the fixture's public key. installCopy has to come before expectUntouched,
// because it records the bytes that are compared later. The refusals are table rows run by one
// loop over a single sandbox, so state left by one row must be cleared before the next.
const std::string kUnsigned =
    "checksums.txt is not signed by a Budgora release key; the update was dropped";

TEST_F(Releases, InstallsASignedNewerRelease) {
  installCopy("1.4.0");
  releasetest::publish(tree_, "1.5.0", goodArchive(), key_);

  // `--check` only reports: it names the newer version with exit code 0, and the installed bytes
  // and both folders must stay as they were.
  auto check = run({"update", "--check"});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out,
            "budgora 1.5.0 is available (installed: 1.4.0); run `budgora update` to install it\n");
  expectUntouched();

  auto r = run({"update", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // `version` is the one that ran the command, so it still says 1.4.0 although the file at `path`
  // has just been replaced.
  EXPECT_EQ(r.out, "{\n  \"latest\": \"1.5.0\",\n  \"path\": \"" + target().string() +
                       "\",\n  \"updated\": true,\n  \"version\": \"1.4.0\"\n}\n");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole programs into the log.
  EXPECT_TRUE(releasetest::readFile(target()) ==
              releasetest::readFile(releasetest::programAt("1.5.0")));
  EXPECT_EQ(names(bin_), std::vector<std::string>{"budgora"});
  EXPECT_EQ(names(tmp_), std::vector<std::string>{});
  // An explicit installation counts as the day's check.
  EXPECT_NE(releasetest::readFile(config_ / "update-state.json").find("\"last_check\""),
            std::string::npos);

  // run() starts target(), so this is the freshly installed 1.5.0 asking for itself, which also
  // proves that the new file runs.
  auto now = run({"update"});
  EXPECT_EQ(now.code, 0) << now.err;
  EXPECT_EQ(now.out, "budgora 1.5.0 is the latest version\n");
}

TEST_F(Releases, RollsBackToAnOlderReleaseTheServerNames) {
  installCopy("1.5.0");
  // The server's version is followed even when it is lower, so 1.5.0 moves down to 1.4.0 instead
  // of calling itself the latest.
  releasetest::publish(tree_, "1.4.0",
                       archiveOf(releasetest::readFile(releasetest::programAt("1.4.0"))), key_);
  auto check = run({"update", "--check", "--json"});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out,
            "{\n  \"latest\": \"1.4.0\",\n  \"updated\": false,\n  \"version\": \"1.5.0\"\n}\n");
  // An explicit `update` must install even with BUDGORA_NO_AUTO_UPDATE=1 set.
  auto r = run({"update"}, {"BUDGORA_NO_AUTO_UPDATE=1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "updated budgora 1.5.0 to 1.4.0 (" + target().string() + ")\n");
  EXPECT_TRUE(releasetest::readFile(target()) ==
              releasetest::readFile(releasetest::programAt("1.4.0")));
}

// One refused release: `setup` fills the emptied tree and the other fields say what the run must
// give. The defaults suit a properly signed release with a bad archive, so such rows stop after
// `err`.
struct Tamper {
  std::string name;
  std::function<void(Releases&)> setup;
  std::string err;  // "{base}" stands for the sandbox's URL
  int code = 5;
  // Whether the request log must show a GET for the archive; false proves that the refusal came
  // before the download.
  bool archiveFetched = true;
  std::string contains = "";  // when `err` is empty: a part of the error line
};

// Replaces the first "{base}" only, 6 being the marker's length; text without it comes back
// unchanged.
std::string replaced(std::string s, const std::string& base) {
  size_t at = s.find("{base}");
  return at == std::string::npos ? s : s.replace(at, 6, base);
}

TEST_F(Releases, RefusesEveryTamperedOrWrongRelease) {
  installCopy("1.4.0");
  const std::string rel = "/cli/v1.5.0/";
  // Its status 3 shows up in the message of the "program that fails" row; the rows that misplace
  // the script expect a complaint about the archive instead.
  const std::string script = "#!/bin/sh\nexit 3\n";
  const std::string noProgram =
      "budgora: update failed: budgora_linux_amd64.tar.gz: no budgora in the archive\n";
  // Publishes the entries under the accepted key, so the refusal has to come from what the archive
  // holds. `entries` is captured by value because the returned function runs long after this call
  // has ended.
  auto with = [this](std::vector<Entry> entries) {
    return [entries](Releases& t) {
      releasetest::publish(t.tree_, "1.5.0", t.archiveWith(entries, "tampered"), t.key_);
    };
  };
  // The size row asks for (200 << 20) + 1 = 209715201 bytes, one more than the limit in its
  // message, and the last row writes 65 characters against a limit of 64. The two latest.txt rows
  // publish no release at all: they must fail before one is needed.
  const std::vector<Tamper> cases = {
      {"bad signature",
       [&](Releases& t) {
         releasetest::publish(t.tree_, "1.5.0", t.goodArchive(), t.key_);
         // The accepted key made this signature, but over other bytes, so it is the match with
         // checksums.txt that fails.
         t.sb_->overrideRelease({rel + "checksums.txt.sig", t.key_.sign("other bytes"), "", -1});
       },
       "budgora: update failed: " + kUnsigned + "\n", 1, false},
      {"signature that is not Base64",
       [&](Releases& t) {
         releasetest::publish(t.tree_, "1.5.0", t.goodArchive(), t.key_);
         t.sb_->overrideRelease({rel + "checksums.txt.sig", std::string("%%%%"), "", -1});
       },
       "budgora: update failed: " + kUnsigned + "\n", 1, false},
      {"signed by an untrusted key",
       [&](Releases& t) {
         // List and signature agree with each other here; only the key differs from the one that
         // env() passes as BUDGORA_RELEASE_PUBKEY.
         releasetest::KeyPair stranger;
         releasetest::publish(t.tree_, "1.5.0", t.goodArchive(), stranger);
       },
       "budgora: update failed: " + kUnsigned + "\n", 1, false},
      {"digest mismatch (another archive served)",
       [&](Releases& t) {
         releasetest::publish(t.tree_, "1.5.0", t.goodArchive(), t.key_);
         // A well-formed archive whose digest is not the signed one. The name "other" matters:
         // under the default name it would overwrite good.tar.gz, which goodArchive() packs once
         // and hands to later rows.
         fs::path other =
             t.archiveOf(releasetest::readFile(releasetest::programAt("1.4.0")), "other");
         t.sb_->overrideRelease(
             {rel + std::string(releasetest::kArchive), std::nullopt, other.string(), -1});
       },
       "", 1, true, "update failed: budgora_linux_amd64.tar.gz: SHA-256 is "},
      {"checksum list over 1 MiB",
       [&](Releases& t) {
         // The padding alone is 1048576 bytes, so its newline already takes the list past the
         // limit.
         std::string pad(1 << 20, '#');
         releasetest::publish(t.tree_, "1.5.0", t.goodArchive(), t.key_, pad + "\n");
       },
       "budgora: update failed: GET {base}/cli/v1.5.0/checksums.txt: larger than 1048576 bytes\n",
       5, false},
      {"program over 200 MiB", with({Entry::zeroFile("budgora", (200 << 20) + 1)}),
       "budgora: update failed: budgora_linux_amd64.tar.gz: budgora is larger than 209715200 "
       "bytes\n"},
      {"program in a sub-folder", with({Entry::dir("bin"), Entry::file("bin/budgora", script)}),
       noProgram},
      {"program is a symbolic link", with({Entry::symlink("budgora", "/bin/sh")}), noProgram},
      {"program is a hard link",
       with({Entry::file("other", script), Entry::hardlink("budgora", "other")}), noProgram},
      {"program is a device", with({Entry::device("budgora")}), noProgram},
      {"no program", with({Entry::file("README", "hello")}), noProgram},
      {"a path that climbs", with({Entry::file("../budgora", script)}), noProgram},
      {"a path that climbs back", with({Entry::file("x/../budgora", script)}), noProgram},
      {"truncated download",
       [&](Releases& t) {
         releasetest::publish(t.tree_, "1.5.0", t.goodArchive(), t.key_);
         t.sb_->overrideRelease({rel + std::string(releasetest::kArchive), std::nullopt, "", 4096});
       },
       "", 5, true, "/cli/v1.5.0/budgora_linux_amd64.tar.gz: "},
      {"program that fails", with({Entry::file("budgora", script)}),
       "budgora: update failed: the new binary does not run: exit status 3\n"},
      {"program that is no program", with({Entry::file("budgora", "not a program at all")}),
       "budgora: update failed: the new binary does not run: Exec format error\n"},
      {"program of another version",
       [&](Releases& t) {
         // Signature and digest both hold here, so the mismatch only shows when the new program is
         // asked for its version.
         fs::path old = t.archiveOf(releasetest::readFile(releasetest::programAt("1.4.0")), "old");
         releasetest::publish(t.tree_, "1.5.0", old, t.key_);
       },
       "budgora: update failed: the new binary reports version \"1.4.0\", expected 1.5.0\n", 1},
      {"latest.txt is a pre-release",
       [&](Releases& t) { releasetest::writeFile(t.tree_ / "latest.txt", "1.5.0-rc.1\n"); },
       "budgora: cannot check for updates: latest.txt holds \"1.5.0-rc.1\", not a release "
       "version\n",
       5, false},
      {"latest.txt over 64 bytes",
       [&](Releases& t) { releasetest::writeFile(t.tree_ / "latest.txt", std::string(65, '1')); },
       "budgora: cannot check for updates: GET {base}/cli/latest.txt: larger than 64 bytes\n", 5,
       false},
  };
  for (const Tamper& c : cases) {
    SCOPED_TRACE(c.name);
    // Tree, overrides and log all outlive a row. An old override would spoil the next release, and
    // an old log entry would make the archive look fetched.
    fs::remove_all(tree_);
    fs::create_directories(tree_);
    sb_->clearReleaseOverrides();
    sb_->clearLog();
    c.setup(*this);
    auto r = run({"update"});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, replaced(c.err, sb_->baseURL()));
    } else {
      EXPECT_TRUE(r.err.starts_with("budgora: ")) << r.err;
      EXPECT_NE(r.err.find(c.contains), std::string::npos) << r.err;
    }
    // Read before the JSON run below, whose requests land in the same log.
    const auto fetched = sb_->requests("GET", "/cli/v1.5.0/" + std::string(releasetest::kArchive));
    EXPECT_EQ(!fetched.empty(), c.archiveFetched);
    expectUntouched();
    // A release that failed its proof is not worth trying again; the others
    // (a download, the server) may be.
    auto doc = jsonx::Decode(run({"--json", "update"}).out);
    // The refused release is still being served, so this second run fails the same way, now with
    // the error as a JSON document on stdout.
    ASSERT_TRUE(doc);
    const std::string hint = jsonx::Str(*doc, "error", "hint");
    if (c.code == 1) {
      EXPECT_TRUE(hint.starts_with("nothing was installed; do not retry")) << hint;
    } else {
      EXPECT_NE(hint.find("retry later"), std::string::npos) << hint;
    }
  }
}

// Settings that cannot be used are usage errors: no wait makes them work.
TEST_F(Releases, UnusableSettingsAreUsageErrors) {
  installCopy("1.4.0");
  releasetest::publish(tree_, "1.5.0", goodArchive(), key_);
  struct Case {
    std::string env;
    std::string err;
  } cases[] = {
      {"BUDGORA_DOWNLOADS_URL=http://example.com",
       "budgora: cannot check for updates: BUDGORA_DOWNLOADS_URL \"http://example.com\" must use "
       "https (http is only allowed for localhost)\n"},
      {"BUDGORA_DOWNLOADS_URL=https://example.com/?a=1",
       "budgora: cannot check for updates: invalid BUDGORA_DOWNLOADS_URL "
       "\"https://example.com/?a=1\"\n"},
      {"BUDGORA_RELEASE_PUBKEY=AAAA",
       "budgora: update failed: invalid release public key \"AAAA\"\n"},
  };
  for (const auto& k : cases) {
    // env() puts this after the fixture's own value for the same variable, and the expected
    // messages quote this one, so the later entry has to win.
    auto r = run({"update"}, {k.env});
    EXPECT_EQ(r.code, 2) << k.env << ": " << r.err;
    EXPECT_EQ(r.err, k.err);
    auto doc = jsonx::Decode(run({"--json", "update"}, {k.env}).out);
    ASSERT_TRUE(doc) << k.env;
    EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), "fix the setting");
    expectUntouched();
  }
}

TEST_F(Releases, LatestThatIsNotNewerInstallsNothing) {
  installCopy("1.4.0");
  // The archive holds the 1.5.0 program although it is published as 1.4.0, so a needless
  // installation would change the bytes and expectUntouched would notice.
  releasetest::publish(tree_, "1.4.0", goodArchive(), key_);
  auto r = run({"update"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "budgora 1.4.0 is the latest version\n");
  // Equal versions must be settled before any file of the release is requested.
  EXPECT_TRUE(sb_->requests("GET", "/cli/v1.4.0/checksums.txt").empty());
  expectUntouched();
}

TEST_F(Releases, AnotherInstallationHoldingTheLockIsRefused) {
  installCopy("1.4.0");
  releasetest::publish(tree_, "1.5.0", goodArchive(), key_);
  // Taken by the test process on the same folder that run() passes as configDir, so the child
  // meets it as another installation's lock.
  auto lock = update::lockRun(config_);
  ASSERT_TRUE(lock) << lock.error().message();
  auto r = run({"update"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.err, "budgora: another budgora update is running; try again in a minute\n");
  expectUntouched();
}

// A kill at any moment of an installation leaves a whole program at the path:
// the old one or the new one, and it runs.
TEST_F(Releases, KilledAtAnyMomentLeavesAWorkingProgram) {
  installCopy("1.4.0");
  releasetest::publish(tree_, "1.5.0", goodArchive(), key_);
  // One complete update is timed to get the range for the kills, from 0 up to its whole duration.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run({"update"}).code, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  // The seed is fixed, but the delays scale with the measured time, so the kills still land at
  // different moments from run to run.
  std::mt19937 rng(20261203);
  std::uniform_int_distribution<int64_t> at(0, took.count());
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    // An earlier trial may have finished installing 1.5.0, which would leave this one nothing to
    // update.
    installCopy("1.4.0");
    e2e::Options o;
    o.program = target().string();
    o.env = env();
    o.configDir = config_.string();
    // Started by hand with the options run() would set, because run() returns only once the
    // program has ended.
    auto p = e2e::Process::Start({"update"}, o);
    ASSERT_TRUE(p.has_value()) << p.error();
    std::this_thread::sleep_for(std::chrono::microseconds(at(rng)));
    p->Signal(SIGKILL);
    // The process must be gone before its folder is examined, or it could still be changing files
    // there.
    p->Wait();
    auto v = run({"version", "--json"}, {"BUDGORA_NO_AUTO_UPDATE=1"});
    ASSERT_EQ(v.code, 0) << v.err;
    auto doc = jsonx::Decode(v.out);
    ASSERT_TRUE(doc && doc->isObject());
    const jsonx::Value* ver = doc->asObject()->find("version");
    ASSERT_TRUE(ver && ver->isString());
    EXPECT_TRUE(*ver->asString() == "1.4.0" || *ver->asString() == "1.5.0") << *ver->asString();
    // What a kill leaves behind is temporary files, never the program's own name.
    for (const auto& n : names(bin_))
      EXPECT_TRUE(n == "budgora" || n.starts_with(".budgora-update-")) << n;
    // Clears the leftovers so that the next trial's name check sees only its own.
    for (const auto& e : fs::directory_iterator(bin_))
      if (e.path().filename() != "budgora") fs::remove(e.path());
  }
}

}  // namespace
}  // namespace budgora::updatetest
