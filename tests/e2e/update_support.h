// The self-updater against the in-process sandbox's release tree: a copy of a
// release build installed in a temporary folder (never the binary under
// test), signed releases published with a key made for the test, and checks
// that an installation left nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "sandbox/sandbox.h"
#include "support/releases.h"
#include "update/policy.h"

namespace budgora::updatetest {

namespace fs = std::filesystem;
using releasetest::Entry;

inline std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class Releases : public ::testing::Test {
 public:
  void SetUp() override {
    tree_ = work_.path() / "releases";
    bin_ = work_.path() / "bin";
    tmp_ = work_.path() / "tmp";
    config_ = work_.path() / "config";
    for (const auto& d : {tree_, bin_, tmp_, config_}) fs::create_directories(d);
    sandbox::Options o;
    o.releasesDir = tree_.string();
    auto sb = sandbox::Sandbox::Start(o);
    ASSERT_TRUE(sb) << sb.error().message();
    sb_ = std::move(*sb);
  }

  // `version`'s program installed as bin/budgora.
  void installCopy(const std::string& version) {
    fs::copy_file(releasetest::programAt(version), target(), fs::copy_options::overwrite_existing);
    original_ = releasetest::readFile(target());
  }
  fs::path target() const { return bin_ / "budgora"; }

  // An archive holding `program`'s bytes as "budgora", at the top level.
  fs::path archiveOf(const std::string& bytes, const std::string& name = "good") {
    fs::path p = work_.path() / "archives" / (name + ".tar.gz");
    releasetest::writeTarGz(p, {Entry::file("budgora", bytes)});
    return p;
  }
  fs::path archiveWith(const std::vector<Entry>& entries, const std::string& name) {
    fs::path p = work_.path() / "archives" / (name + ".tar.gz");
    releasetest::writeTarGz(p, entries);
    return p;
  }
  // The real 1.5.0 program, packed once per test.
  fs::path goodArchive() {
    if (good_.empty()) good_ = archiveOf(releasetest::readFile(releasetest::programAt("1.5.0")));
    return good_;
  }

  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    std::vector<std::string> e = {"BUDGORA_DOWNLOADS_URL=" + sb_->baseURL(),
                                  "BUDGORA_RELEASE_PUBKEY=" + key_.pub(),
                                  "TMPDIR=" + tmp_.string()};
    for (auto& m : more) e.push_back(std::move(m));
    return e;
  }
  e2e::Outcome run(const std::vector<std::string>& args, std::vector<std::string> more = {}) {
    e2e::Options o;
    o.program = target().string();
    o.env = env(std::move(more));
    o.configDir = config_.string();
    o.timeout = std::chrono::seconds(120);
    return e2e::run(args, o);
  }

  // The installed program is the one it was, and no temporary file is left.
  void expectUntouched() {
    EXPECT_TRUE(releasetest::readFile(target()) == original_) << "the installed program changed";
    EXPECT_EQ(names(bin_), std::vector<std::string>{"budgora"});
    EXPECT_EQ(names(tmp_), std::vector<std::string>{});
  }

  e2e::TempDir work_{"budgora-update"};
  fs::path tree_, bin_, tmp_, config_, good_;
  std::string original_;
  releasetest::KeyPair key_;
  std::unique_ptr<sandbox::Sandbox> sb_;
};

}  // namespace budgora::updatetest
