#!/usr/bin/env bash
# `batch` of 1000 mixed operations (500 tool calls, 500 API calls) against the
# local sandbox at --concurrency 32 (and 8), next to `xargs -P32 curl` sending
# the same requests: the tool calls as the same ten group requests of fifty,
# the API calls one request each. Side by side in one run; then peak memory.
#
# usage: bench/batch.sh        (RUNS=10 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init batch cmake hyperfine curl jq python3 xargs
runs=${RUNS:-10}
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

python3 - "$work/times.json" "$budgora" "$work/ops.jsonl" <<'PY'
import json, os, subprocess, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for name, x in r.items():
    print(f"{name + ':':32} {x['mean'] * 1000:8.1f} ms  (± {x['stddev'] * 1000:.1f}, "
          f"median {x['median'] * 1000:.1f})")
c = r["xargs -P32 curl"]["mean"]
print(f"budgora (32) / xargs curl:       {r['budgora batch --concurrency 32']['mean'] / c:8.2f}")
print(f"budgora (8) / xargs curl:        {r['budgora batch --concurrency 8']['mean'] / c:8.2f}")
if os.path.exists("/usr/bin/time"):
    for n in ("32", "8"):
        out = subprocess.run(["/usr/bin/time", "-f", "%M", sys.argv[2], "batch", sys.argv[3],
                              "--concurrency", n], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True).stderr
        print(f"peak memory, budgora batch --concurrency {n}: "
              f"{int(out.strip().splitlines()[-1]) / 1024:6.1f} MB")
PY
