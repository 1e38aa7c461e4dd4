#!/usr/bin/env bash
# `batch` of 1000 mixed operations (500 tool calls, 500 API calls) against the
# local sandbox at --concurrency 32 (and 8), next to `xargs -P32 curl` sending
# the same requests: the tool calls as the same ten group requests of fifty,
# the API calls one request each. Then the server's ceiling for the same mix:
# wrk at 32 connections, one group request to every fifty GET /me, for
# WRK_SECONDS. All against one sandbox in one run; then peak memory.
#
# Goals: budgora (32) within 0.05 of xargs-curl's time, and its rate (the
# batch's 510 requests over its whole run, the process included) at least 0.15
# of the rate wrk gets from the server.
#
# usage: bench/batch.sh        (RUNS=10 WRK_SECONDS=5 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
command -v wrk >/dev/null || "$(dirname "$0")/../scripts/bootstrap" wrk
bench_init batch cmake hyperfine curl jq python3 xargs wrk
runs=${RUNS:-10}
wrk_seconds=${WRK_SECONDS:-5}
bench_build budgora budgora-sandbox
budgora=$build/budgora
curlbin=$(command -v curl)
bench_sandbox

bench_login
token=$(jq -r .access_token "$work"/config/credentials-*.json)
printf 'Authorization: Bearer %s\nAccept: application/json\nContent-Type: application/json\n' \
  "$token" >"$work/headers"
chmod 0600 "$work/headers"

# The operations, and the same requests as lines of curl arguments.
python3 - "$work" "$api" <<'PY'
import json, sys
work, api = sys.argv[1], sys.argv[2]
ops = []
for i in range(1000):
    if i % 2 == 0:
        ops.append({"id": f"t{i}", "tool": "list_categories", "args": {}})
    else:
        ops.append({"id": f"a{i}", "api": "GET /me"})
with open(f"{work}/ops.jsonl", "w") as f:
    for op in ops:
        f.write(json.dumps(op) + "\n")
tools = [o for o in ops if "tool" in o]
with open(f"{work}/requests", "w") as f:
    for g in range(0, len(tools), 50):
        calls = [{"id": o["id"], "name": o["tool"], "args": o["args"]} for o in tools[g:g + 50]]
        body = f"{work}/group{g // 50}.json"
        json.dump({"calls": calls, "chat_id": None}, open(body, "w"))
        f.write(f"-X POST --data-binary @{body} {api}/api/v1/chat/tools/batch\n")
    for o in ops:
        if "api" in o:
            f.write(f"{api}/api/v1/me\n")
PY

ours_cmd="$budgora batch $work/ops.jsonl --concurrency 32"
ours8_cmd="$budgora batch $work/ops.jsonl --concurrency 8"
curl_cmd="xargs -P32 -L1 $curlbin -sS --fail --noproxy 127.0.0.1 -o /dev/null -H @$work/headers <$work/requests"
# Both must succeed on every request before their speed means anything.
$ours_cmd 2>/dev/null | jq -e '.ok and .count == 1000 and .failed == 0' >/dev/null ||
  { echo "batch: budgora batch did not succeed" >&2; exit 1; }
bash -c "$curl_cmd" || { echo "batch: curl failed" >&2; exit 1; }

hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n "xargs -P32 curl" "$curl_cmd" \
  -n "budgora batch --concurrency 32" "$ours_cmd >/dev/null" \
  -n "budgora batch --concurrency 8" "$ours8_cmd >/dev/null" >&2

# The ceiling: the same two requests in the batch's proportion, as fast as the
# server answers them at 32 connections. Every answer must be a 2xx.
cat >"$work/mix.lua" <<LUA
local token = "$token"
local f = assert(io.open("$work/group0.json", "rb"))
local group = f:read("*a")
f:close()
local get = {["Authorization"] = "Bearer " .. token, ["Accept"] = "application/json"}
local post = {["Authorization"] = "Bearer " .. token, ["Accept"] = "application/json",
              ["Content-Type"] = "application/json"}
local n = 0
request = function()
  n = n + 1
  if n % 51 == 0 then
    return wrk.format("POST", "/api/v1/chat/tools/batch", post, group)
  end
  return wrk.format("GET", "/api/v1/me", get)
end
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("wrk %d %f %d %d\n", summary.requests, summary.duration / 1e6,
    e.status, e.connect + e.read + e.write + e.timeout))
end
LUA
threads=$(nproc)
[ "$threads" -gt 4 ] && threads=4
wrk -t1 -c32 -d1s -s "$work/mix.lua" "$api" >/dev/null # warm-up
wrk -t"$threads" -c32 -d"${wrk_seconds}s" -s "$work/mix.lua" "$api" | grep '^wrk ' >"$work/wrk.txt" ||
  { echo "batch: wrk failed" >&2; exit 1; }

python3 - "$work/times.json" "$work/wrk.txt" "$budgora" "$work/ops.jsonl" "$threads" <<'PY'
import json, os, subprocess, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
count, seconds, bad, broken = open(sys.argv[2]).read().split()[1:]
if int(bad) or int(broken):
    sys.exit(f"batch: wrk saw {bad} answers that were not 2xx and {broken} socket errors")
print(f"machine: {len(os.sched_getaffinity(0))} usable cores of {os.cpu_count()}; "
      f"wrk: {sys.argv[5]} threads, 32 connections")
for name, x in r.items():
    print(f"{name + ':':32} {x['mean'] * 1000:8.1f} ms  (± {x['stddev'] * 1000:.1f}, "
          f"median {x['median'] * 1000:.1f})")
c = r["xargs -P32 curl"]["mean"]
ours = r["budgora batch --concurrency 32"]["mean"]
rate = int(count) / float(seconds)
requests = 10 + 500  # the batch's group requests and API calls
ceiling = requests / rate
print(f"server ceiling (wrk, same mix):  {rate:8.0f} requests/s, {ceiling * 1000:.1f} ms "
      f"for the batch's {requests}")
print(f"budgora (32) / xargs curl:       {ours / c:8.3f}  (goal: at most 0.05)")
print(f"budgora (8) / xargs curl:        {r['budgora batch --concurrency 8']['mean'] / c:8.3f}")
print(f"budgora (32) rate / ceiling:     {ceiling / ours:8.3f}  (goal: at least 0.15; "
      f"{requests / ours:.0f} requests/s)")
if os.path.exists("/usr/bin/time"):
    for n in ("32", "8"):
        out = subprocess.run(["/usr/bin/time", "-f", "%M", sys.argv[3], "batch", sys.argv[4],
                              "--concurrency", n], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True).stderr
        print(f"peak memory, budgora batch --concurrency {n}: "
              f"{int(out.strip().splitlines()[-1]) / 1024:6.1f} MB")
PY
