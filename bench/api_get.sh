#!/usr/bin/env bash
# `budgora api GET` of a large answer (a list of expenses, about 36 MB), which
# it prints re-indented, next to `curl | jq .` doing the same, and next to curl
# alone writing the answer to /dev/null (the transfer floor), side by side in
# one run; then the peak memory of budgora next to the answer's size. Both
# print the same bytes, checked before anything is timed.
#
# The answer is served by the sandbox (a fault rule whose body is the file) or,
# with SERVER=nginx, as a static file by a local nginx, so that the server's
# own speed drops out of the figures.
#
# usage: bench/api_get.sh   (COUNT=105000 RUNS=5 BUILD_DIR=build/bench SERVER=sandbox|nginx)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init api_get cmake hyperfine curl jq python3
count=${COUNT:-105000}
runs=${RUNS:-5}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox
bench_login

data=$work/answer.json
python3 "$here/gen_expenses.py" "$data" "$count"
route=big-answer

if [ "${SERVER:-sandbox}" = nginx ]; then
  mkdir -p "$work/root/api/v1"
  cp "$data" "$work/root/api/v1/$route"
  bench_nginx "$work/root" "default_type application/json;"
else
  # A fault rule answers the route with the file's text, as many times as the
  # runs need; with the charset named the sandbox sends it uncompressed, as
  # nginx does.
  python3 - "$data" "/api/v1/$route" >"$work/fault.json" <<'PY'
import json, sys
print(json.dumps({"method": "GET", "path": sys.argv[2], "status": 200,
                  "body": open(sys.argv[1]).read(), "times": 100000,
                  "headers": {"Content-Type": "application/json; charset=utf-8"}}))
PY
  curl -sS --fail -o /dev/null --noproxy 127.0.0.1 -H 'Content-Type: application/json' \
    --data-binary @"$work/fault.json" "$api/__sandbox/fault"
fi

ours="$budgora api GET $route"
get="curl -sS --fail --compressed --noproxy 127.0.0.1 -H @$work/headers $api/api/v1/$route"
echo "answer: $(stat -c %s "$data") bytes, $count expenses, served by ${SERVER:-sandbox}"

# The same bytes out of both before their speed means anything.
$ours >"$work/ours.out"
$get | jq . >"$work/theirs.out"
cmp -s "$work/ours.out" "$work/theirs.out" ||
  { echo "api_get: budgora and jq print different documents" >&2; exit 1; }

hyperfine --style basic -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n "curl (transfer only)" "$get -o /dev/null" \
  -n "curl | jq ." "bash -c '$get | jq .'" \
  -n "budgora api GET" "$ours" >&2

peak=""
[ -x /usr/bin/time ] && peak=$(/usr/bin/time -f %M $ours 2>&1 >/dev/null | tail -1)
python3 - "$work/times.json" "$(stat -c %s "$data")" "$peak" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
size, peak = int(sys.argv[2]), sys.argv[3]
for name, x in r.items():
    print(f"{name + ':':24} {x['median'] * 1000:8.1f} ms median  (mean {x['mean'] * 1000:.1f} "
          f"± {x['stddev'] * 1000:.1f}; cpu user {x['user'] * 1000:.0f} ms, system {x['system'] * 1000:.0f} ms)")
ours, jq = r["budgora api GET"]["median"], r["curl | jq ."]["median"]
print(f"budgora / (curl | jq .): {ours / jq:8.3f}   goal: at most 0.15")
if peak:
    kb = int(peak)
    print(f"peak memory, budgora:    {kb / 1024:8.1f} MB = {kb * 1024 / size:.2f}x the answer"
          "   goal: under 2x")
PY
