/*
 * Checks the pieces the commands share, first on their own and then through whole command lines.
 * The early tests feed tables of inputs to the parallel runner, the decimal sum, resource paths,
 * the default month and the body builder, the last inside a small command tree so that its flags
 * are really parsed. The later ones run real commands through InProcess: routes, a deadline or a
 * failure are set before run, and the exit code, the output and the calls sent are compared
 * afterwards. Each of those objects serves a single run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cmd/kit/kit.h"
#include "httpclient/httpclient.h"
#include "unit/inprocess.h"

using namespace budgora;
using namespace budgora::cmd;

// Every job runs once, never more than the width at once (clamped to
// 1-kMaxInFlight), and with one slot in index order.
TEST(Bounded, EachJobOnceWithinTheWidth) {
  struct Case {
    int count, width, most;
  };
  // The third number is the highest overlap allowed: a width of 0 counts as 1, 64 is cut to
  // kMaxInFlight, and three jobs cannot fill a width of 16.
  for (Case c : {Case{0, 4, 0}, Case{1, 32, 1}, Case{7, 1, 1}, Case{40, 3, 3}, Case{5, 0, 1},
                 Case{100, 64, kit::kMaxInFlight}, Case{3, 16, 3}}) {
    // Sized once here, since atomics can be neither copied nor moved and the vector could not grow
    // later.
    std::vector<std::atomic<int>> runs(size_t(c.count));
    std::atomic<int> now{0}, peak{0};
    std::mutex mu;
    std::vector<int> order;
    kit::bounded(c.count, c.width, [&](int i) {
      int in = ++now;
      // Raises peak to this job's count. A failed exchange reloads p, so the loop ends when the
      // value is stored or another thread has stored one at least as high.
      for (int p = peak.load(); in > p && !peak.compare_exchange_weak(p, in);) {
      }
      ++runs[size_t(i)];
      {
        std::lock_guard lock(mu);
        order.push_back(i);
      }
      // Gives other threads a chance to enter before this job leaves, so that too wide a run is
      // more likely to show in peak.
      std::this_thread::yield();
      --now;
    });
    for (int i = 0; i < c.count; ++i)
      EXPECT_EQ(runs[size_t(i)].load(), 1) << c.count << "/" << c.width << " job " << i;
    // An upper bound only, because the scheduler need not let the jobs overlap at all.
    EXPECT_LE(peak.load(), c.most) << c.count << "/" << c.width;
    if (c.most == 1) {
      EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << c.count;
    }
  }
}

TEST(DecimalSum, ExactInHundredthsHalfAwayFromZero) {
  struct Case {
    // The flag beside an amount subtracts it: 10 and 2.50 with true make 7.50. Texts that are no
    // number add nothing, so 12.5 followed by "abc", "" and "1.2.3" stays 12.50. The twenty-digit
    // row needs a carry beyond what 64 bits hold.
    std::vector<std::pair<const char*, bool>> amounts;
    const char* want;
  } cases[] = {
      {{}, "0.00"},
      {{{"0.1", false}, {"0.2", false}}, "0.30"},
      {{{"10", false}, {"2.50", true}}, "7.50"},
      {{{"0.005", false}}, "0.01"},
      {{{"0.005", true}}, "-0.01"},
      {{{"0.004", true}}, "0.00"},  // never "-0.00"
      {{{"12.5", false}, {"abc", false}, {"", false}, {"1.2.3", false}}, "12.50"},
      {{{"99999999999999999999.99", false}, {"0.01", false}}, "100000000000000000000.00"},
      {{{"+3", false}, {" 4 ", false}}, "7.00"},
  };
  for (const auto& k : cases) {
    kit::decimalSum s;
    for (const auto& [a, neg] : k.amounts) s.add(a, neg);
    EXPECT_EQ(s.text(), k.want);
  }
}

TEST(Resource, PathsAndQuestions) {
  const kit::resource income{.noun = "income", .path = "income", .item = "income"};
  auto root = Command::make("budgora");
  Command& c = root->add(Command::make("get"));
  // The id must stay one path segment, so its slashes and question mark are escaped and cannot
  // lead to another resource or start a query.
  EXPECT_EQ(income.itemPath(c, "3f2c").value_or("?"), "income/3f2c");
  EXPECT_EQ(income.itemPath(c, "../categories/x?y").value_or("?"),
            "income/..%2Fcategories%2Fx%3Fy");
  // Blank ids and bare dots are refused as usage errors, code 2. Escaping would not help with the
  // dots, since URL rules resolve such segments away and the path would mean something else.
  for (const char* bad : {"", " ", "\t", ".", ".."}) {
    auto p = income.itemPath(c, bad);
    ASSERT_FALSE(p) << bad;
    ASSERT_NE(output::recordOf(p.error()), nullptr);
    EXPECT_EQ(output::recordOf(p.error())->Code, 2) << bad;
  }
  EXPECT_EQ(income.confirmText(2), "Delete 2 income item(s)?");
  const kit::resource ex{
      .noun = "expense", .path = "expenses", .item = "expense", .confirm = "Delete {} expense(s)?"};
  EXPECT_EQ(ex.confirmText(1), "Delete 1 expense(s)?");
}

TEST(EffectiveMonth, GivenThisMonthOrNone) {
  // The second argument holds the other filters. A given month wins over them; without one, this
  // month applies only while they are all empty, so a search for "coffee" covers every month.
  EXPECT_EQ(kit::effectiveMonth("2026-01", {"2026-02-01"}), "2026-01");
  EXPECT_EQ(kit::effectiveMonth("", {"", ""}), kit::thisMonth());
  EXPECT_EQ(kit::effectiveMonth("", {"", "coffee"}), "");
}

// The builder's rules: add takes non-empty texts, edit takes what was given,
// a blank nullable is null, a failure stops the rest.
TEST(Body, AddAndEditRules) {
  struct Flags {
    std::string note, name, ref;
    bool on = false;
  };
  // Parses the arguments with a real command and returns the body as JSON, or its error as text. f
  // and got are captured by reference, which works because the tree is built and run within this
  // one call.
  auto build = [](bool edit, std::vector<std::string> args) {
    auto root = Command::make("budgora");
    Command& c = root->add(Command::make("x"));
    Flags f;
    c.flag(f.note, "note", "");
    c.flag(f.name, "name", "");
    c.flag(f.ref, "ref", "");
    c.flag(f.on, "on", "");
    std::string got;
    c.run([&](const Context&, Command& cmd, std::vector<std::string>) -> Result<> {
      kit::body b(cmd, edit);
      b.text("name", f.name, "name")
          .nullable("note", f.note, "note")
          .ref("ref", f.ref, "refId",
               [](std::string_view w) -> Result<std::optional<std::string>> {
                 // An empty optional means clear the reference. Edit sends that as null, while add
                 // leaves the key out, as there is nothing to clear yet.
                 if (clears(w)) return std::nullopt;
                 if (w == "bad") return fail(Err("no such ref"));
                 return std::optional<std::string>("id-" + std::string(w));
               })
          .whenOn("on", f.on, "on", true);
      // The flag name is misspelled on purpose, to reach the rule that names a flag the command
      // lacks.
      if (f.name == "typo") b.whenGiven("nmae", "x", true);
      // takeChange differs from take in refusing an empty body, so an edit without flags is an
      // error while an add may yield {}.
      auto o = edit ? b.takeChange() : b.take();
      got = o ? output::toJSON(*o) : "error: " + o.error().message();
      return {};
    });
    args.insert(args.begin(), "x");
    (void)executeTree(*root, args);
    return got;
  };
  EXPECT_EQ(build(false, {"--name", "A", "--note", " "}), R"({
  "name": "A",
  "note": null
})");
  EXPECT_EQ(build(false, {"--ref", "none"}), "{}");
  EXPECT_EQ(build(true, {"--ref", "none", "--on"}), R"({
  "on": true,
  "refId": null
})");
  // --on=false was given, but whenOn adds its key only for a true value, so the body holds the
  // reference alone.
  EXPECT_EQ(build(true, {"--ref", "r1", "--on=false"}), R"({
  "refId": "id-r1"
})");
  EXPECT_EQ(build(true, {"--ref", "bad", "--name", "A"}), "error: no such ref");
  EXPECT_TRUE(build(true, {}).starts_with("error: nothing to change; pass at least one flag"));
  // A rule naming a flag the command lacks fails rather than sending less.
  EXPECT_EQ(build(false, {"--name", "typo"}), "error: the command budgora x has no flag --nmae");
}

// The seam: a command runs in-process against a stubbed request layer.
TEST(InProcess, GetAndDeleteThroughTheKitScaffolds) {
  InProcess p;
  p.routes = {{"GET expenses/e1", R"({"expense": {"id": "e1", "batchId": "b"}})"},
              {"DELETE expenses/e1", R"({"batchId": "b9"})"}};
  EXPECT_EQ(p.run({"expenses", "get", "e1", "--json"}), 0) << p.err;
  EXPECT_EQ(p.out, "{\n  \"expense\": {\n    \"batch_id\": \"b\",\n    \"id\": \"e1\"\n  }\n}\n");

  InProcess d;
  d.routes = p.routes;
  // There is no route for e/2, so that delete fails and makes the exit code 1, while e1 is still
  // deleted and reported with its undo line.
  EXPECT_EQ(d.run({"expenses", "delete", "e1", "e/2", "--yes"}), 1);
  // The deletes run side by side, so they may arrive in either order.
  ASSERT_EQ(d.sent.size(), 2u);
  std::vector<std::string> urls;
  for (const call& k : d.sent) {
    EXPECT_EQ(k.method, "DELETE");
    urls.push_back(k.url.substr(k.url.find("/api/v1/")));
  }
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"/api/v1/expenses/e%2F2", "/api/v1/expenses/e1"}));
  EXPECT_NE(d.out.find("Deleted e1 · undo: budgora undo b9"), std::string::npos) << d.out;
}

// A command without --timeout is never told to raise it.
TEST(InProcess, TimeoutHintNamesOnlyAFlagTheCommandHas) {
  InProcess p;
  p.deadline = true;
  EXPECT_EQ(p.run({"expenses", "get", "e1", "--json"}), 5);
  EXPECT_NE(p.out.find("\"hint\": \"retry later\""), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("--timeout"), std::string::npos) << p.out;
}

// A change whose request went out but whose answer never came back may have
// been made: the advice is to check before retrying, never to retry blindly.
// Reads, and changes that never left, keep their usual advice.
TEST(InProcess, ACutOffChangeMayHaveBeenSaved) {
  // The mark records that the request had left before the time ran out, which is what separates a
  // change that may be saved from one that cannot be.
  const Err sentThenCut =
      Err::mark(httpclient::ErrRequestSent, Err::of(ErrDeadlineExceeded, "timed out"));
  const Err neverSent = Err::of(httpclient::ErrNetwork, "connection refused");
  struct Case {
    std::vector<std::string> args;
    Err failure;
    std::string hint;
  } cases[] = {
      {{"expenses", "add", "12", "Coffee"}, sentThenCut, std::string(output::kHintMaybeSaved)},
      {{"expenses", "edit", "e1", "--amount", "3"},
       sentThenCut,
       std::string(output::kHintMaybeSaved)},
      {{"expenses", "delete", "e1", "--yes"}, sentThenCut, ""},  // reported per id, silently
      {{"expenses", "get", "e1"}, sentThenCut, "retry later"},
      {{"expenses", "add", "12", "Coffee"}, neverSent, "check the connection and retry later"},
  };
  for (const auto& k : cases) {
    InProcess p;
    p.failure = k.failure;
    std::vector<std::string> args = k.args;
    args.push_back("--json");
    EXPECT_EQ(p.run(args), 5) << k.args[1] << p.err;
    // The delete row has no hint at the top level to compare; its exit code was checked above.
    if (k.hint.empty()) continue;
    auto doc = jsonx::Decode(p.out);
    ASSERT_TRUE(doc) << p.out;
    EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), k.hint) << k.args[1];
    EXPECT_EQ(jsonx::Str(*doc, "error", "code"), "unavailable") << k.args[1];
  }
  // The group delete carries the same advice in its failure entries.
  InProcess d;
  d.failure = sentThenCut;
  EXPECT_EQ(d.run({"expenses", "delete", "e1", "--yes", "--json"}), 5);
  auto doc = jsonx::Decode(d.out);
  ASSERT_TRUE(doc) << d.out;
  // The hint sits in the entry for the id, because a group delete reports each failure separately.
  EXPECT_EQ(jsonx::Str(*doc, "failed", 0, "error", "hint"), output::kHintMaybeSaved) << d.out;
}
