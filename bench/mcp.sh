#!/usr/bin/env bash
# 100 sequential tools/call of a read tool over one `budgora mcp` process,
# next to 100 `budgora call` processes making the same call, against the
# local sandbox, side by side in one run, on all cores and on two. The goal:
# the server at most 0.2 of the processes' time (one process, one
# connection, the login read once).
#
# Then what a client's discovery probe costs: a fresh process answering one
# server/discover and ending at the close of stdin, next to `budgora version`.
#
# usage: bench/mcp.sh        (CALLS=100 ROUNDS=5 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init mcp cmake curl jq python3
calls=${CALLS:-100}
rounds=${ROUNDS:-5}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox
bench_login

run() {
  python3 - "$budgora" "$calls" "$rounds" "$@" <<'PY'
import json, statistics, subprocess, sys, time
budgora, calls, rounds, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
args = {"name": "list_categories", "arguments": {}}

def server_round():
    p = subprocess.Popen(prefix + [budgora, "mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, bufsize=1)
    def ask(i, method, params):
        p.stdin.write(json.dumps({"jsonrpc": "2.0", "id": i, "method": method, "params": params}) + "\n")
        p.stdin.flush()
        answer = json.loads(p.stdout.readline())
        if answer.get("id") != i or "result" not in answer or answer["result"].get("isError"):
            sys.exit(f"mcp: unexpected answer {answer}")
        return answer
    start = time.perf_counter()
    ask(0, "initialize", {"protocolVersion": "2025-11-25", "capabilities": {},
                          "clientInfo": {"name": "bench", "version": "0"}})
    p.stdin.write('{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
    for i in range(1, calls + 1):
        ask(i, "tools/call", args)
    p.stdin.close()
    p.wait()
    return time.perf_counter() - start

def process_round():
    start = time.perf_counter()
    for _ in range(calls):
        subprocess.run(prefix + [budgora, "call", "list_categories", "{}"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

server_round(); process_round()  # warm-up
srv, procs = [], []
for _ in range(rounds):
    srv.append(server_round())
    procs.append(process_round())
s, c = statistics.median(srv), statistics.median(procs)
where = "two cores" if prefix else "all cores"
print(f"{where}: {calls} calls over one budgora mcp: {s * 1000:8.1f} ms   "
      f"{calls} budgora call processes: {c * 1000:8.1f} ms")
print(f"{where}: mcp / processes: {s / c:5.3f}   (medians of {rounds}; goal: at most 0.2)")
PY
}

probe() {
  python3 - "$budgora" <<'PY'
import json, statistics, subprocess, sys, time
budgora = sys.argv[1]
discover = json.dumps({"jsonrpc": "2.0", "id": 0, "method": "server/discover", "params": {"_meta": {
    "io.modelcontextprotocol/protocolVersion": "2026-07-28",
    "io.modelcontextprotocol/clientCapabilities": {}}}}) + "\n"
def timed(argv, stdin):
    start = time.perf_counter()
    out = subprocess.run(argv, input=stdin, capture_output=True, text=True, check=True).stdout
    return time.perf_counter() - start, out
probe, version = [], []
for _ in range(50):
    t, out = timed([budgora, "mcp"], discover)
    if json.loads(out)["result"]["resultType"] != "complete":
        sys.exit(f"mcp: unexpected answer {out}")
    probe.append(t)
    version.append(timed([budgora, "version"], "")[0])
print(f"discovery probe (a fresh budgora mcp): {statistics.median(probe) * 1000:6.2f} ms   "
      f"budgora version: {statistics.median(version) * 1000:6.2f} ms   (medians of 50)")
PY
}

probe
run
if command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then run taskset -c 0,1; fi
