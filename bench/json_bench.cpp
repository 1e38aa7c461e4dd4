// Decode, Snake and the writer on a large list answer. The file comes from
// BUDGORA_BENCH_JSON (bench/json_vs_jq.sh makes it with gen_expenses.py).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "json_file.h"
#include "jsonx/jsonx.h"
#include "jsonx/rekey.h"
#include "output/output.h"

namespace {

using namespace budgora;

// The static is filled by the first call and later calls return the same string, so the file is
// read once per process. An unset variable or an unreadable file ends the run with status 2.
const std::string& input() {
  static const std::string data = [] {
    const char* path = std::getenv("BUDGORA_BENCH_JSON");
    std::string s;
    if (!path || !bench::readFile(path, s)) {
      std::fprintf(stderr, "set BUDGORA_BENCH_JSON to a file made by bench/gen_expenses.py\n");
      std::exit(2);
    }
    return s;
  }();
  return data;
}

// Builds a new tree on each call, because callers move from the result. A document that does not
// decode ends the run with status 1.
jsonx::Value decoded() {
  auto v = jsonx::Decode(input());
  if (!v) {
    std::fprintf(stderr, "decode: %s\n", v.error().message().c_str());
    std::exit(1);
  }
  return std::move(*v);
}

// An ostream that discards what it is given, as /dev/null would.
class NullBuf : public std::streambuf {
 protected:
  // There is no put area, so single characters arrive here. not_eof turns even an EOF argument
  // into another value, since returning EOF would put the stream in a failed state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void writeOut(const jsonx::Value& v) {
  NullBuf buf;
  std::ostream os(&buf);
  if (!output::JSON(os, v)) std::exit(1);
}

void setBytes(benchmark::State& state) {
  // Called after the loop, when the iteration count is final: 10 iterations over 2,000,000 bytes
  // report 20,000,000.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input().size()));
}

void BM_Decode(benchmark::State& state) {
  for (auto _ : state) {
    auto v = jsonx::Decode(input());
    benchmark::DoNotOptimize(v);
  }
  setBytes(state);
}

// Snake is given the tree to consume, so each iteration needs a new one. Decoding it happens with
// the timer paused.
void BM_SnakeMove(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    jsonx::Value v = decoded();
    state.ResumeTiming();
    auto s = jsonx::Snake(std::move(v));
    benchmark::DoNotOptimize(s);
    // Moving the result into an inner block frees its tree while the timer is paused; left to the
    // end of the iteration, the freeing would be timed.
    state.PauseTiming();
    { jsonx::Value drop = std::move(s); }
    state.ResumeTiming();
  }
}

// The tree is decoded and re-keyed once, before the loop, so that only writing is timed.
void BM_Write(benchmark::State& state) {
  jsonx::Value v = jsonx::Snake(decoded());
  for (auto _ : state) writeOut(v);
}

// The whole of `--json` for a list answer but the final write(2).
void BM_DecodeSnakeWrite(benchmark::State& state) {
  for (auto _ : state) {
    auto v = jsonx::Decode(input());
    writeOut(jsonx::Snake(std::move(*v)));
  }
  setBytes(state);
}

// The listing's path for the same items: re-keyed and written as they are
// read, into a document kept in memory (the listing prints it at the end).
void BM_RekeyStream(benchmark::State& state) {
  std::string page = input();
  for (auto _ : state) {
    jsonx::ListRekeyer rk;
    std::string doc;
    auto got = rk.Append(page, doc, 2, 0);
    if (!got) std::exit(1);
    benchmark::DoNotOptimize(doc);
  }
  setBytes(state);
}

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnakeMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnakeWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RekeyStream)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
