#!/usr/bin/env bash
# Times what `--json` does with a large list answer (decode, snake_case
# re-keying, the writer) next to `jq .` on the same file, side by side in one
# run, and prints both figures and the ratio. Then runs the in-process
# breakdown (Google Benchmark).
#
# usage: bench/json_vs_jq.sh        (RUNS=10 BUILD_DIR=build/bench COUNT=100000)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init json_vs_jq cmake hyperfine jq python3
count=${COUNT:-100000}
runs=${RUNS:-10}
data=${BUDGORA_BENCH_JSON:-${TMPDIR:-/tmp}/budgora-bench-expenses-$count.json}
bench_build json_rekey bench_json
rekey=$build/bench/json_rekey

[ -f "$data" ] || python3 "$here/gen_expenses.py" "$data" "$count"
echo "input: $data ($(du -m "$data" | cut -f1) MB, $count expenses)"

# The document must be sound before its speed means anything.
n=$("$rekey" "$data" | jq '.items | length')
[ "$n" = "$count" ] || { echo "json_vs_jq: expected $count items, got $n" >&2; exit 1; }

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n jq "jq . $data" -n budgora "$rekey $data" >&2

python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
jq, ours = r["jq"]["mean"], r["budgora"]["mean"]
print(f"jq .:                        {jq * 1000:8.1f} ms (± {r['jq']['stddev'] * 1000:.1f})")
print(f"decode + snake + write:      {ours * 1000:8.1f} ms (± {r['budgora']['stddev'] * 1000:.1f})")
print(f"ratio (ours / jq):           {ours / jq:8.3f}   goal: at most 0.333")
PY

BUDGORA_BENCH_JSON=$data "$build/bench/bench_json" --benchmark_min_time=1
