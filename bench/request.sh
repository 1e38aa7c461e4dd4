#!/usr/bin/env bash
# One authorised request, whole process: `budgora api GET me` next to `curl`
# sending the same request with the same bearer token, against the local
# sandbox, side by side in one run; then the peak memory of each.
#
# The login is made as the demo makes it: the sandbox approves by itself and
# `budgora login` runs the real browser flow with a curl "browser"; the token
# curl sends is read from the file store that login wrote.
#
# BUDGORA=path/to/budgora times another build (an older one, say) in the same
# run: "budgora (other)".
#
# usage: bench/request.sh        (RUNS=200 BUILD_DIR=build/bench BUDGORA=)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init request cmake hyperfine curl jq python3
runs=${RUNS:-200}
bench_build budgora budgora-sandbox
budgora=$build/budgora
curlbin=$(command -v curl)
bench_sandbox

bench_login
token=$(jq -r .access_token "$work"/config/credentials-*.json)

# Both must get the same answer before their speed means anything. The
# header file keeps the token out of the process list.
printf 'Authorization: Bearer %s\nAccept: application/json\n' "$token" >"$work/headers"
chmod 0600 "$work/headers"
curl_cmd="$curlbin -sS --fail --noproxy 127.0.0.1 -H @$work/headers $api/api/v1/me"
ours=$("$budgora" api GET me 2>/dev/null | jq -S .)
theirs=$($curl_cmd | jq -S .)
[ "$ours" = "$theirs" ] || { echo "request: the answers differ" >&2; exit 1; }

other=()
[ -z "${BUDGORA:-}" ] || other=(-n "budgora (other)" "$BUDGORA api GET me")
hyperfine --style basic -N --warmup 10 --runs "$runs" --export-json "$work/times.json" \
  -n curl "$curl_cmd" -n "budgora api GET me" "$budgora api GET me" "${other[@]}" >&2

python3 - "$work/times.json" "$budgora" "$curl_cmd" <<'PY'
import json, os, subprocess, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
names = [n for n in ("curl", "budgora api GET me", "budgora (other)") if n in r]
for name in names:
    x = r[name]
    print(f"{name + ':':22} {x['mean'] * 1000:7.2f} ms  (± {x['stddev'] * 1000:.2f}, "
          f"median {x['median'] * 1000:.2f})")
for name in names[1:]:
    print(f"{name + ' / curl:':30} {r[name]['median'] / r['curl']['median']:7.2f}   (medians; goal: at most 1.1)")

def peak(argv):
    # GNU time reports the child's own high-water mark.
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True).stderr
    return int(out.strip().splitlines()[-1])
if os.path.exists("/usr/bin/time"):
    for name, argv in (("curl", sys.argv[3].split(" ")), ("budgora api GET me", [sys.argv[2], "api", "GET", "me"])):
        print(f"peak memory, {name + ':':21} {peak(argv) / 1024:6.1f} MB")
PY
