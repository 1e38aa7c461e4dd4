#!/usr/bin/env bash
# Start-up cost: `budgora version` (a whole process that parses its command
# line, makes the one command it names and prints one line) next to `true` and
# `curl --version`, measured side by side in one run without a shell in
# between, then the peak memory of each.
#
# usage: bench/startup.sh        (RUNS=300 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init startup cmake hyperfine curl python3
runs=${RUNS:-300}
bench_build budgora
budgora=$build/budgora
truebin=$(command -v true)
curlbin=$(command -v curl)

# The program must work before its speed means anything.
"$budgora" version | grep -q '^budgora ' || { echo "startup: budgora version failed" >&2; exit 1; }

export BUDGORA_NO_AUTO_UPDATE=1
hyperfine --style basic -N --warmup 20 --runs "$runs" --export-json "$work/times.json" \
  -n true "$truebin" -n "curl --version" "$curlbin --version" \
  -n "budgora version" "$budgora version" >&2

python3 - "$work/times.json" "$truebin" "$curlbin" "$budgora" <<'PY'
import json, os, subprocess, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
# Ratios of medians: a few slow runs on a busy machine do not move them.
t, c, b = (r[k]["median"] for k in ("true", "curl --version", "budgora version"))
for name in ("true", "curl --version", "budgora version"):
    x = r[name]
    print(f"{name + ':':22} {x['mean'] * 1000:7.2f} ms  (± {x['stddev'] * 1000:.2f}, "
          f"median {x['median'] * 1000:.2f})")
print(f"budgora / true:        {b / t:7.2f}   (medians; goal: at most 2)")
print(f"budgora / curl:        {b / c:7.2f}")

def peak(argv):
    # GNU time reports the child's own high-water mark.
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True).stderr
    return int(out.strip().splitlines()[-1])
if os.path.exists("/usr/bin/time"):
    for name, argv in (("true", [sys.argv[2]]), ("curl --version", [sys.argv[3], "--version"]),
                       ("budgora version", [sys.argv[4], "version"])):
        print(f"peak memory, {name + ':':17} {peak(argv) / 1024:6.1f} MB")
PY
