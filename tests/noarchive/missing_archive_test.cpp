// A program for which libarchive cannot be loaded (see absent_archive.cpp):
// it starts and answers as ever, and only installing an update, the one step
// that reads an archive, fails, plainly and naming the library.
#include <gtest/gtest.h>

#include "e2e/update_support.h"

namespace budgora::updatetest {
namespace {

constexpr std::string_view kReason =
    "the archive library is unavailable: libbudgora-absent-archive.so.13: cannot open shared "
    "object file";

TEST_F(Releases, WithoutLibarchiveOnlyTheInstallationFails) {
  fs::copy_file(BUDGORA_NOARCHIVE_PROGRAM, target());
  original_ = releasetest::readFile(target());
  releasetest::publish(tree_, "1.5.0", goodArchive(), key_);

  auto version = run({"version"});
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out, "budgora 1.4.0 (linux/amd64)\n");
  EXPECT_EQ(version.err, "");
  auto check = run({"update", "--check"});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out,
            "budgora 1.5.0 is available (installed: 1.4.0); run `budgora update` to install it\n");

  auto r = run({"update"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("budgora: " + std::string(kReason))) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // It got as far as the archive: the list was verified and the archive fetched.
  EXPECT_FALSE(sb_->requests("GET", "/cli/v1.5.0/" + std::string(releasetest::kArchive)).empty());
  expectUntouched();

  auto json = run({"update", "--json"});
  EXPECT_EQ(json.code, 1) << json.err;
  EXPECT_NE(json.out.find("\"code\": \"failed\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"hint\": \"install libbudgora-absent-archive.so.13\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(kReason), std::string::npos) << json.out;
  expectUntouched();
}

}  // namespace
}  // namespace budgora::updatetest
