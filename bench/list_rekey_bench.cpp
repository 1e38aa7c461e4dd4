// The listing's re-keying writer alone: 100 list pages of 200 expenses each
// (shaped and indented as the sandbox answers them), written as `--json --all`
// writes them, and their cursors read as the page walk reads them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jsonx/rekey.h"

namespace {

// Builds every page in memory before the timing starts. The seed is fixed, so each call returns
// the same text and both benchmarks read identical pages.
std::vector<std::string> makePages() {
  static const char* kWords[] = {"Taxi",     "Groceries", "Café Lumière", "Rent",
                                 "Pharmacy", "Bookshop",  "Cinema",       "Bakery"};
  std::vector<std::string> pages;
  unsigned seed = 1;
  // Unsigned arithmetic wraps around, so the sequence is the same on each run. From seed 1 the
  // first value is 1103515245 + 12345 = 1103527590.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int p = 0; p < 100; ++p) {
    std::string s = "{\n  \"items\": [";
    for (int i = 0; i < 200; ++i) {
      // An item has to fit in 1023 bytes: snprintf would cut a longer one short and the page would
      // no longer be valid JSON. Enlarge this if the template grows.
      char item[1024];
      const unsigned r = next();
      // One number r fills the whole item. The first r, 1103527590, gives amount "90.90", card
      // "7590" and month 7, day 19; days stop at 28, so each date exists in its month. The id ends
      // in p * 200 + i, at most 19999 (4e1f), which fits four hex digits and keeps the ids
      // distinct.
      std::snprintf(
          item, sizeof item,
          "%s\n    {\n      \"accountId\": \"a0000000-0000-4000-8000-00000000000%u\",\n"
          "      \"amount\": \"%u.%02u\",\n      \"cardLast4\": \"%04u\",\n"
          "      \"categoryId\": \"c0000000-0000-4000-8000-00000000000%u\",\n"
          "      \"createdAt\": \"2026-%02u-%02uT08:%02u:00Z\",\n      \"description\": \"%s\",\n"
          "      \"id\": \"%08x-e454-4968-8071-1930b48a%04x\",\n      \"kind\": \"expense\",\n"
          "      \"note\": null,\n      \"occurredOn\": \"2026-%02u-%02u\",\n"
          "      \"otherLabel\": null,\n      \"owner\": \"mine\",\n      \"source\": \"seed\",\n"
          "      \"updatedAt\": \"2026-%02u-%02uT08:%02u:00Z\"\n    }",
          i ? "," : "", r % 9, r % 500, r % 100, r % 10000, (r >> 4) % 9, 1 + r % 12, 1 + r % 28,
          r % 60, kWords[(r >> 8) % 8], r, p * 200 + i, 1 + r % 12, 1 + r % 28, 1 + r % 12,
          1 + r % 28, r % 60);
      s += item;
    }
    s += "\n  ],\n  \"nextCursor\": \"cursor-" + std::to_string(p + 1) + "\"\n}\n";
    pages.push_back(std::move(s));
  }
  return pages;
}

void BM_Append(benchmark::State& state) {
  std::vector<std::string> pages = makePages();
  size_t bytes = 0;
  for (const auto& p : pages) bytes += p.size();
  budgora::jsonx::ListRekeyer rekey;
  for (auto _ : state) {
    // Starts again at 0 in each iteration and carries the number of items on earlier pages into
    // Append: 0, 200, 400 and so on.
    size_t before = 0;
    for (auto& p : pages) {
      std::string out;
      // Room for one and a half times the page, since re-keying lengthens names (accountId becomes
      // account_id). Growing the string inside Append would add its cost to the timing.
      out.reserve(p.size() + p.size() / 2);
      auto got = rekey.Append(p, out, 2, before);
      if (!got) state.SkipWithError("a page was refused");
      // A refused page has no count to read, so it adds nothing.
      before += got ? got->items : 0;
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Throughput counts the bytes read from the pages, not the bytes written.
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

void BM_Cursors(benchmark::State& state) {
  std::vector<std::string> pages = makePages();
  size_t bytes = 0;
  for (const auto& p : pages) bytes += p.size();
  budgora::jsonx::ListRekeyer rekey;
  for (auto _ : state) {
    for (auto& p : pages) {
      auto got = rekey.Cursors(p);
      if (!got) state.SkipWithError("a page was refused");
      benchmark::DoNotOptimize(got);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_Cursors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
