// The ledger commands as processes against the in-process sandbox: the fixed
// ids of a fresh sandbox's categories and accounts, seeding, and reading back
// what the program sent.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/app_support.h"
#include "jsonx/jsonx.h"
#include "output/output.h"
#include "support/pty.h"

namespace budgora::ledgertest {

// "<p>0000000-0000-4000-8000-" and n in 12 digits: the readable UUIDs the
// sandbox gives its default lists, and the ones tests give their expenses.
inline std::string fixedId(char prefix, int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%c0000000-0000-4000-8000-%012d", prefix, n);
  return buf;
}

// A fresh sandbox's categories (Gifts is archived, Work is "business") and accounts.
inline const std::string kGroceries = fixedId('c', 1), kEatingOut = fixedId('c', 2),
                         kTransport = fixedId('c', 3), kShopping = fixedId('c', 7),
                         kTravel = fixedId('c', 8), kWork = fixedId('c', 10),
                         kOther = fixedId('c', 11), kGifts = fixedId('c', 12);
inline const std::string kChecking = fixedId('a', 1), kVisa = fixedId('a', 2);
inline const std::string kDefaultCategoryNames =
    "Groceries, Eating out, Transport, Housing, Bills, Health, Shopping, Travel, Leisure, Work, "
    "Other";

// The local date or month, as the program computes its defaults.
inline std::string localNow(const char* format) {
  time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[16];
  strftime(buf, sizeof buf, format, &tm);
  return buf;
}
inline std::string today() { return localNow("%Y-%m-%d"); }
inline std::string thisMonth() { return localNow("%Y-%m"); }

// The error line of a usage error of the command at `path`.
inline std::string usageLine(const std::string& path, const std::string& msg) {
  return "budgora: " + msg + " (see `" + path + " --help`)\n";
}

// The lines, each ended by a line break: how a program's text output is compared.
inline std::string textLines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

inline std::string sorted(const jsonx::Value& v) { return output::toJSON(v); }

class Ledger : public apptest::SignedIn {
 protected:
  // Replaces the lists that `doc` names (a JSON text).
  void seed(std::string_view doc) {
    auto v = jsonx::Decode(doc);
    ASSERT_TRUE(v) << v.error().message() << "\n" << doc;
    auto r = sb_->seed(*v);
    ASSERT_TRUE(r) << r.error().message();
  }

  // The raw query of each GET of the path, in the order they were received.
  std::vector<std::string> queries(const std::string& path = "/api/v1/expenses") const {
    std::vector<std::string> out;
    for (const auto& r : sb_->requests("GET", path)) out.push_back(r.rawQuery);
    return out;
  }

  // The body of the one request with this method and path, decoded (null
  // when there is not exactly one such request or it is not JSON).
  jsonx::Value sentBody(const std::string& method, const std::string& path) const {
    auto seen = sb_->requests(method, path);
    EXPECT_EQ(seen.size(), 1u) << method << " " << path;
    if (seen.size() != 1) return {};
    auto v = jsonx::DecodeExact(seen[0].body);
    EXPECT_TRUE(v) << seen[0].body;
    return v ? *v : jsonx::Value();
  }

  size_t count(const std::string& method, const std::string& path) const {
    return sb_->requests(method, path).size();
  }

  // The id of the newest change batch.
  std::string lastBatchId() const {
    jsonx::Value l = sb_->ledger();
    const auto& batches = jsonx::List(l, "batches");
    return batches.empty() ? "" : jsonx::Str(batches.back(), "id");
  }

  const jsonx::Value* storedExpense(const std::string& id) const {
    ledger_ = sb_->ledger();
    for (const auto& e : jsonx::List(ledger_, "expenses"))
      if (jsonx::Str(e, "id") == id) return &e;
    return nullptr;
  }

  // The program at a 160-column colour terminal, signed in like `run`.
  testpty::Options terminal(std::vector<std::string> args) const {
    testpty::Options o;
    o.argv = {e2e::binary()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.inheritEnv = false;
    o.env = e2e::baseEnv(home_.path().string(), config_.path().string());
    for (const auto& e : opts().env) o.env.push_back(e);
    o.env.push_back("TERM=xterm-256color");
    o.cols = 160;
    return o;
  }

  e2e::TempDir home_{"budgora-home"};

 private:
  mutable jsonx::Value ledger_;
};

}  // namespace budgora::ledgertest
