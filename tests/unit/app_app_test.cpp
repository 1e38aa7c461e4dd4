#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <sstream>

#include "app/app.h"
#include "cli/command.h"
#include "output/output.h"
#include "ui/ui.h"
#include "unit/printing.h"

using namespace budgora;
using namespace budgora::cmd;
using namespace std::chrono_literals;

namespace {

// Sets (or, with nullopt, removes) an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const output::Error* recordIn(const Err& e) { return output::recordOf(e); }

}  // namespace

TEST(ResolveAPIURL, AcceptedAndNormalised) {
  EnvVar env("BUDGORA_API_URL", std::nullopt);
  struct Case {
    std::string in, want;
  } cases[] = {
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://LocalHost:8080", "http://localhost:8080"},
      {"http://127.0.0.1:9000/base//", "http://127.0.0.1:9000/base"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://127.9.8.7", "http://127.9.8.7"},
      {"  https://host/api/  ", "https://host/api"},
      {"https://api.example.com", "https://api.example.com"},
      {"HTTPS://api.example.com/v///", "https://api.example.com/v"},
      {"https://user:secret@api.example.com/x", "https://api.example.com/x"},
      {"https://api.example.com:8443/", "https://api.example.com:8443"},
  };
  for (const auto& k : cases) {
    auto got = resolveAPIURL(k.in);
    ASSERT_TRUE(got) << k.in << ": " << got.error().message();
    EXPECT_EQ(*got, k.want) << k.in;
  }
}

TEST(ResolveAPIURL, RefusedWithTheTextAsGiven) {
  EnvVar env("BUDGORA_API_URL", std::nullopt);
  const std::string https = " must use https (http is only allowed for localhost)";
  struct Case {
    std::string in, msg;
  } cases[] = {
      {"http://example.test", "API URL \"http://example.test\"" + https},
      {"http://localhost.localdomain", "API URL \"http://localhost.localdomain\"" + https},
      {"http://10.0.0.1:80/", "API URL \"http://10.0.0.1:80/\"" + https},
      {"http://[::2]", "API URL \"http://[::2]\"" + https},
      {"http://127.1", "API URL \"http://127.1\"" + https},
      {"http://2130706433/", "API URL \"http://2130706433/\"" + https},
      {"ftp://host", "invalid API URL \"ftp://host\""},
      {"https://host/?x=1", "invalid API URL \"https://host/?x=1\""},
      {"https://host/path#top", "invalid API URL \"https://host/path#top\""},
      {"https://", "invalid API URL \"https://\""},
      {"host.example.com", "invalid API URL \"host.example.com\""},
      {"https:host", "invalid API URL \"https:host\""},
      {" not a url ", "invalid API URL \" not a url \""},
      {"https://ho st/", "invalid API URL \"https://ho st/\""},
  };
  for (const auto& k : cases) {
    auto got = resolveAPIURL(k.in);
    ASSERT_FALSE(got) << k.in << " gave " << *got;
    const output::Error* r = recordIn(got.error());
    ASSERT_NE(r, nullptr) << k.in;
    EXPECT_EQ(r->Code, 2) << k.in;
    EXPECT_EQ(r->Msg, k.msg);
    EXPECT_EQ(r->Hint, "") << k.in;
  }
}

TEST(ResolveAPIURL, FlagThenEnvironmentThenDefault) {
  {
    EnvVar env("BUDGORA_API_URL", "http://127.0.0.1:7000/");
    EXPECT_EQ(resolveAPIURL("https://flag.example").value(), "https://flag.example");
    EXPECT_EQ(resolveAPIURL("").value(), "http://127.0.0.1:7000");
  }
  {
    EnvVar env("BUDGORA_API_URL", "");
    EXPECT_EQ(resolveAPIURL("").value(), "https://api.budgora.com");
  }
  {
    // A bad environment value is refused even though the default would do.
    EnvVar env("BUDGORA_API_URL", "http://example.test");
    auto got = resolveAPIURL("");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "API URL \"http://example.test\" must use https (http is only allowed for "
              "localhost)");
  }
}

TEST(IsLoopback, NamesAndLiterals) {
  struct Case {
    std::string host;
    bool want;
  } cases[] = {
      {"localhost", true},
      {"LOCALHOST", true},
      {"127.0.0.1", true},
      {"127.255.0.9", true},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::ffff:127.0.0.1", true},
      {"localhost.localdomain", false},
      {"127.1", false},
      {"128.0.0.1", false},
      {"::2", false},
      {"[::1]", false},
      {"", false},
      {"example.test", false},
      {"0.0.0.0", false},
      {"127.0.0.1.example", false},
  };
  for (const auto& k : cases) EXPECT_EQ(isLoopback(k.host), k.want) << k.host;
}

TEST(Duration, ParsesTheTextForm) {
  using ns = std::chrono::nanoseconds;
  struct Case {
    std::string in;
    std::optional<ns> want;
  } cases[] = {
      {"90s", 90s},
      {"1m30s", 90s},
      {"1.5h", 90min},
      {"300ms", 300ms},
      {"2us", 2us},
      {"2\u00b5s", 2us},
      {"2\u03bcs", 2us},
      {"7ns", 7ns},
      {".5s", 500ms},
      {"1.s", 1s},
      {"0", 0s},
      {"0s", 0s},
      {"-1h", -1h},
      {"+5m", 5min},
      {"10m0s", 10min},
      {"1h2m3.25s", 1h + 2min + 3250ms},
      {"0.000000001s", 1ns},
      {"2562047h47m16.854775807s", ns(INT64_MAX)},
      {"-2562047h47m16.854775808s", ns(INT64_MIN)},
      {"2562047h47m16.854775808s", std::nullopt},
      {"9999999999h", std::nullopt},
      {"", std::nullopt},
      {"s", std::nullopt},
      {"90", std::nullopt},
      {"1d", std::nullopt},
      {".s", std::nullopt},
      {"1m 30s", std::nullopt},
      {"--1s", std::nullopt},
      {"1.2.3s", std::nullopt},
  };
  for (const auto& k : cases) {
    auto got = parseDuration(k.in);
    EXPECT_EQ(got.has_value(), k.want.has_value()) << k.in;
    if (got && k.want) {
      EXPECT_EQ(got->count(), k.want->count()) << k.in;
    }
  }
}

TEST(Duration, PrintsTheCanonicalForm) {
  using ns = std::chrono::nanoseconds;
  struct Case {
    ns in;
    std::string want;
  } cases[] = {
      {120s, "2m0s"},
      {1h, "1h0m0s"},
      {90s, "1m30s"},
      {45s, "45s"},
      {1500ms, "1.5s"},
      {300ms, "300ms"},
      {1s, "1s"},
      {0s, "0s"},
      {1ns, "1ns"},
      {1500ns, "1.5\u00b5s"},
      {2us, "2\u00b5s"},
      {1100us, "1.1ms"},
      {15min, "15m0s"},
      {10min, "10m0s"},
      {-90s, "-1m30s"},
      {26h + 3s + 5ms, "26h0m3.005s"},
      {ns(INT64_MAX), "2562047h47m16.854775807s"},
      {ns(INT64_MIN), "-2562047h47m16.854775808s"},
  };
  for (const auto& k : cases) EXPECT_EQ(formatDuration(k.in), k.want) << k.in.count();
  // What is printed reads back as the same duration.
  for (const auto& k : cases) EXPECT_EQ(parseDuration(k.want).value(), k.in) << k.want;
}

TEST(TimeoutFor, FlagValueOrTheDefault) {
  Command plain("plain", "");
  EXPECT_EQ(timeoutFor(plain), 120s);

  Command c("api", "");
  std::string value;
  c.durationFlag(value, "timeout", "give up after this long");
  struct Case {
    std::string text;
    std::chrono::nanoseconds want;
  } cases[] = {
      {"90s", 90s}, {"10m0s", 10min}, {"1.5s", 1500ms}, {"0", 120s},
      {"0s", 120s}, {"-5m", 120s},    {"soon", 120s},   {"", 120s},
  };
  for (const auto& k : cases) {
    value = k.text;
    EXPECT_EQ(timeoutFor(c), k.want) << k.text;
  }
}

TEST(Messages, PlainQuietAndColoured) {
  {
    Printing p;
    p.a.info("Found {} items", 3);
    p.a.note(&ui::Term::Success, "done {}", "now");
    p.a.warn("the result was cut: {}", "ask for less");
    EXPECT_EQ(p.err.str(),
              "Found 3 items\ndone now\nbudgora: warning: the result was cut: ask for less\n");
    EXPECT_EQ(p.out.str(), "");
  }
  {
    Printing p(false, false, true);
    p.a.info("hidden");
    p.a.note(&ui::Term::Note, "hidden too");
    p.a.spin("Loading").Stop();
    p.a.warn("shown");
    EXPECT_EQ(p.err.str(), "budgora: warning: shown\n");
  }
  {
    Printing p(true);
    p.a.info("Found `x`");
    p.a.warn("look at `y`");
    EXPECT_EQ(p.err.str(), p.a.errs.Note("Found `x`") + "\n" + p.a.errs.Warn("look at `y`") + "\n");
    EXPECT_NE(p.err.str().find("\x1b[33m!"), std::string::npos);
  }
  {
    // Quiet hides even a coloured spinner: nothing is written at all.
    Printing p(true, false, true);
    ui::Spinner s = p.a.spin("Loading");
    EXPECT_FALSE(s.Active());
    s.Stop();
    EXPECT_EQ(p.err.str(), "");
  }
}

TEST(Confirm, OnlyATerminalHandleCounts) {
  EXPECT_FALSE(isTerminalFile(-1));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(isTerminalFile(fds[0]));
  close(fds[0]);
  close(fds[1]);
}
