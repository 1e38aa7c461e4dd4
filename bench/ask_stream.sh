#!/usr/bin/env bash
# A long assistant reply streamed: `budgora ask` printing a 20 MB reply next to
# `curl -N` reading the same event stream into /dev/null (the same message to
# the same route), side by side in one run; the peak memory of `ask` for a
# 2 MB and a 20 MB reply; and the time from the sandbox writing the first
# delta to the first character of the reply reaching ask's stdout.
#
# The sandbox's stream setting "replyBytes" makes every reply that many bytes
# of the same text in the usual small delta pieces. Each run's chat is deleted
# before the next, so the sandbox holds one long turn at a time.
#
# BUDGORA=path/to/budgora times another build (an older one, say) in the same
# run as this one: "budgora ask (other)".
#
# usage: bench/ask_stream.sh   (SIZE=20000000 SMALL=2000000 RUNS=5 FIRST_RUNS=15
#                               BUILD_DIR=build/bench BUDGORA=)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init ask_stream cmake hyperfine curl jq python3
size=${SIZE:-20000000}
small=${SMALL:-2000000}
runs=${RUNS:-5}
first_runs=${FIRST_RUNS:-15}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox
bench_login

chat=bench-ask-stream
message="write me a long reply"
jq -n --arg chat "$chat" --arg m "$message" '{chat_id: $chat, content: $m}' >"$work/body.json"
cat >"$work/forget" <<EOF
#!/bin/sh
exec curl -sS -o /dev/null --noproxy 127.0.0.1 -H @$work/headers -X DELETE "$api/api/v1/chat/sessions/$chat"
EOF
chmod 0755 "$work/forget"
reply_bytes() {
  curl -sS --fail -o /dev/null --noproxy 127.0.0.1 -H 'Content-Type: application/json' \
    -d "{\"replyBytes\": $1}" "$api/__sandbox/stream"
}
ours=("$budgora" ask --chat "$chat" "$message")
theirs=(curl -N -sS --fail --compressed --noproxy 127.0.0.1 -H @"$work/headers"
  -H 'Content-Type: application/json' -H 'Accept: text/event-stream'
  --data-binary @"$work/body.json" "$api/api/v1/chat/messages")

# Both must carry the same reply before their speed means anything: what ask
# prints is the deltas of the stream curl reads, joined, and a final line end.
reply_bytes "$size"
"$work/forget"
"${ours[@]}" >"$work/ours.txt" 2>"$work/ours.err" ||
  { echo "ask_stream: ask failed" >&2; cat "$work/ours.err" >&2; exit 1; }
"$work/forget"
"${theirs[@]}" >"$work/theirs.sse"
python3 - "$work/ours.txt" "$work/theirs.sse" "$size" <<'PY'
import json, sys
ours, sse, size = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), int(sys.argv[3])
reply, data = [], []
for line in sse.split(b"\n"):
    line = line.rstrip(b"\r")
    if line.startswith(b"data:"):
        data.append(line[5:].removeprefix(b" "))
    elif not line and data:
        ev = json.loads(b"\n".join(data))
        data = []
        if ev["type"] == "assistant.delta":
            reply.append(ev["text"].encode())
reply = b"".join(reply)
if len(reply) != size:
    sys.exit(f"ask_stream: the stream carries {len(reply)} bytes of reply, not {size}")
if ours != reply + b"\n":
    sys.exit(f"ask_stream: ask printed {len(ours)} bytes that are not the reply of {size}")
PY

other=()
if [ -n "${BUDGORA:-}" ]; then
  "$work/forget"
  "$BUDGORA" "${ours[@]:1}" 2>/dev/null | cmp -s - "$work/ours.txt" ||
    { echo "ask_stream: $BUDGORA prints another reply" >&2; exit 1; }
  other=(-n "budgora ask (other)" "$BUDGORA ${ours[*]:1}")
fi
curl_cmd="${theirs[*]} -o /dev/null"
hyperfine --style basic -N --warmup 1 --runs "$runs" --prepare "$work/forget" \
  --export-json "$work/times.json" -n "curl -N" "$curl_cmd" -n "budgora ask" "${ours[*]}" \
  "${other[@]}" >&2

# Peak memory: the same command for two reply sizes.
peak() {
  reply_bytes "$1"
  "$work/forget"
  /usr/bin/time -f %M -o "$work/peak" "${ours[@]}" >/dev/null 2>&1
  tail -1 "$work/peak"
}
peak_small=""
peak_large=""
if [ -x /usr/bin/time ]; then
  peak_small=$(peak "$small")
  peak_large=$(peak "$size")
fi

# The first character: a reader on ask's stdout pipe notes when the first
# byte arrives (monotonic clock), the sandbox when it wrote the first delta
# (its steady clock, the same monotonic clock on Linux).
reply_bytes "$small"
python3 - "$api" "$work/forget" "$first_runs" "${ours[@]}" >"$work/first.json" <<'PY'
import json, os, statistics, subprocess, sys, time, urllib.request
api, forget, runs, ours = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
def first_delta():
    return json.load(opener.open(api + "/__sandbox/stream"))
gaps, seen = [], set()
for _ in range(runs):
    subprocess.run([forget], check=True)
    p = subprocess.Popen(ours, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if not os.read(p.stdout.fileno(), 1):
        sys.exit("ask_stream: ask printed nothing")
    got = time.monotonic_ns()
    while os.read(p.stdout.fileno(), 1 << 16):
        pass
    if p.wait() != 0:
        sys.exit("ask_stream: ask failed")
    d = first_delta()
    if d["turnId"] in seen:
        sys.exit("ask_stream: the sandbox did not report this turn's first delta")
    seen.add(d["turnId"])
    gaps.append((got - int(d["firstDeltaSteadyNs"])) / 1e6)
json.dump({"median": statistics.median(gaps), "min": min(gaps), "max": max(gaps)}, sys.stdout)
PY

python3 - "$work/times.json" "$size" "$small" "$work/theirs.sse" "$work/first.json" \
  "$first_runs" "$peak_small" "$peak_large" <<'PY'
import json, os, sys
times, size, small, sse, first, first_runs, ps, pl = sys.argv[1:9]
size, small = int(size), int(small)
r = {x["command"]: x for x in json.load(open(times))["results"]}
names = ("curl -N", "budgora ask")
print(f"a reply of {size / 1e6:.1f} MB: {os.path.getsize(sse) / 1e6:.1f} MB of event stream")
for name in r:
    x = r[name]
    print(f"{name + ':':26} {x['median'] * 1000:8.1f} ms median  (mean {x['mean'] * 1000:.1f} "
          f"± {x['stddev'] * 1000:.1f}; cpu user {x['user'] * 1000:.0f} ms, "
          f"system {x['system'] * 1000:.0f} ms)")
c, b = (r[n]["median"] for n in names)
print(f"budgora ask / curl -N:     {b / c:8.2f}   goal: at most 1.2")
if "budgora ask (other)" in r:
    print(f"(other) / curl -N:         {r['budgora ask (other)']['median'] / c:8.2f}")
if ps and pl:
    ps, pl = int(ps) / 1024, int(pl) / 1024
    print(f"peak memory, ask, {small / 1e6:4.1f} MB reply: {ps:7.1f} MB")
    print(f"peak memory, ask, {size / 1e6:4.1f} MB reply: {pl:7.1f} MB")
    print(f"difference:                     {pl - ps:7.1f} MB   "
          f"(the replies differ by {(size - small) / 1e6:.1f} MB)")
f = json.load(open(first))
print(f"first character after the first delta was written ({first_runs} runs, "
      f"{small / 1e6:.1f} MB reply): median {f['median']:.2f} ms "
      f"(min {f['min']:.2f}, max {f['max']:.2f})")
PY
