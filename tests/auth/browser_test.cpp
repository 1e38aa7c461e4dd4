// The browser opener: $BROWSER programs get the URL as their one argument
// (no shell), their output goes nowhere, and failures fall through.
#include <gtest/gtest.h>

#include "auth/browser.h"
#include "helpers.h"

namespace budgora::authtest {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Polls for a file to appear (the opener is not waited for).
std::string awaitFile(const fs::path& p) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(p)) {
      std::string s = readFile(p);
      if (s.find("done\n") != std::string::npos) return s;
    }
    std::this_thread::sleep_for(5ms);
  }
  return readFile(p);
}

// A fake browser that records its arguments and where its output goes.
fs::path recorder(const fs::path& dir, const std::string& name) {
  fs::path p = dir / name;
  fs::path rec = dir / (name + ".rec");
  writeFile(p,
            "#!/bin/sh\n"
            "out=$(readlink /proc/$$/fd/1)\n"
            "{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done;\n"
            "  echo \"stdout=$out\"; } > '" +
                rec.string() +
                ".tmp'\n"
                "echo noise; echo noise >&2\n"
                "echo done >> '" +
                rec.string() + ".tmp'; mv '" + rec.string() + ".tmp' '" + rec.string() + "'\n",
            fs::perms::owner_all);
  return p;
}

TEST(OpenBrowser, PassesTheURLAsOneArgumentWithoutAShell) {
  TempDir dir;
  const fs::path prog = recorder(dir.path(), "browser");
  const std::string url = "https://budgora.test/oauth/authorize?a=1&b=$(touch " +
                          (dir / "pwned").string() + ");c=`id` d|e";
  ScopedEnv browser("BROWSER", prog.string());
  auto r = auth::OpenBrowser(url);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  std::string rec = awaitFile(dir / "browser.rec");
  EXPECT_NE(rec.find("argc=1\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("arg=" + url + "\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("stdout=/dev/null\n"), std::string::npos) << rec;
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(OpenBrowser, TriesTheListInOrder) {
  TempDir dir;
  const fs::path failing = dir / "failing";
  writeFile(failing, "#!/bin/sh\ntouch '" + (dir / "failing.ran").string() + "'\nexit 3\n",
            fs::perms::owner_all);
  const fs::path good = recorder(dir.path(), "good");
  ScopedEnv browser("BROWSER",
                    (dir / "missing").string() + ":" + failing.string() + ":" + good.string());
  auto r = auth::OpenBrowser("http://127.0.0.1:1/x");
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_NE(awaitFile(dir / "good.rec").find("arg=http://127.0.0.1:1/x\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "failing.ran"));
}

TEST(OpenBrowser, Refusals) {
  TempDir dir;
  const fs::path prog = recorder(dir.path(), "browser");
  {
    ScopedEnv browser("BROWSER", prog.string());
    for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "-h", ""}) {
      EXPECT_FALSE(auth::OpenBrowser(url).has_value()) << url;
    }
    EXPECT_FALSE(fs::exists(dir / "browser.rec"));
  }
  // Nothing that can open it: $BROWSER missing and no xdg-open on the path.
  ScopedEnv browser("BROWSER", (dir / "missing").string());
  ScopedEnv path("PATH", dir.path().string());
  auto r = auth::OpenBrowser("https://budgora.test/");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "could not start a browser");
}

}  // namespace
}  // namespace budgora::authtest
