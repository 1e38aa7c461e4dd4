#!/usr/bin/env bash
# Time per Tab of live name completion: bash completing a category after
# --category, with 500 categories in the name cache (as `expenses list
# --category X` left it against the sandbox), measured inside one shell so
# that only the Tab's own work counts; next to the name reader alone and to
# `true`, side by side with hyperfine. Goal: at most 10 ms per Tab.
#
# usage: bench/complete.sh        (TABS=200 RUNS=300 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init complete cmake hyperfine curl jq python3 bash
tabs=${TABS:-200}
runs=${RUNS:-300}
bench_build budgora budgora-sandbox
bench_sandbox
bench_login

# 500 categories, some with spaces, quotes and accents, then one command that
# resolves a name, which refreshes the cache.
python3 - >"$work/seed.json" <<'PY'
import json
names = [f"Category {i}" for i in range(490)] + ["Eating out", "Tom's", "Café", "Groceries",
         "Rent", "Bills", "Travel", "Health", "Leisure", "Other"]
print(json.dumps({"categories": [{"id": f"c{i}", "name": n} for i, n in enumerate(names)]}))
PY
curl -sS --fail --noproxy 127.0.0.1 -H 'Content-Type: application/json' \
  --data-binary @"$work/seed.json" "$api/__sandbox/seed" >/dev/null
"$build/budgora" expenses list --category Groceries >/dev/null
mkdir -p "$work/bin"
ln -s "$build/budgora" "$work/bin/budgora"
export PATH="$work/bin:$PATH"
budgora completion bash >"$work/completion.bash"
count=$(budgora __complete categories | wc -l)
[ "$count" -eq 500 ] || { echo "complete: the cache holds $count names, not 500" >&2; exit 1; }

# One shell, many Tabs: the mean per Tab, without the shell's own start-up.
# shellcheck disable=SC2016
per_tab=$(bash -c '
  source "$1"
  COMP_WORDS=(budgora expenses list --category "Ea"); COMP_CWORD=4
  _budgora; [ "${COMPREPLY[0]}" = "Eating\ out" ] || { echo "wrong reply: ${COMPREPLY[*]}" >&2; exit 1; }
  start=$EPOCHREALTIME
  for ((i = 0; i < $2; i++)); do _budgora; done
  end=$EPOCHREALTIME
  echo "$start $end"' _ "$work/completion.bash" "$tabs")

hyperfine --style basic -N --warmup 20 --runs "$runs" --export-json "$work/times.json" \
  -n true "$(command -v true)" \
  -n "budgora __complete" "$build/budgora __complete categories Ea" >&2

python3 - "$work/times.json" "$tabs" $per_tab <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t, c = r["true"]["median"] * 1000, r["budgora __complete"]["median"] * 1000
tab = (float(sys.argv[4]) - float(sys.argv[3])) * 1000 / int(sys.argv[2])
print(f"true:                    {t:7.2f} ms (median)")
print(f"budgora __complete:      {c:7.2f} ms (median; {c / t:.1f} x true)")
print(f"one Tab in bash:         {tab:7.2f} ms (mean; goal: at most 10)")
sys.exit(0 if tab <= 10 else 1)
PY
