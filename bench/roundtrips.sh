#!/usr/bin/env bash
# Round trips a person waits for: every command line below is timed against
# the local sandbox with and without a fixed delay on each /api/ answer, and
# its depth is round((with - without) / delay): how many answers it waited for
# one after another. Requests that need no earlier answer should overlap, so
# the goal is each command at its least depth (the last column).
#
# usage: bench/roundtrips.sh        (DELAY_MS=80 RUNS=3 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init roundtrips cmake curl jq python3
delay=${DELAY_MS:-80}
runs=${RUNS:-3}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox
bench_login

b() { "$budgora" "$@" 2>/dev/null; }
control() { curl -sS --fail --noproxy 127.0.0.1 -H 'Content-Type: application/json' "$@" >/dev/null; }

# Something of each kind to name and to show.
b categories add Tea --budget 40 >/dev/null
expense=$(b --json expenses add 3.50 "Tea" --category Tea | jq -r .expense.id)
income=$(b --json income add 5000 "Salary" --kind salary | jq -r .income.id)
b accounts add "Savings" --kind savings >/dev/null
b assets add "Flat" --kind property --value 300000 >/dev/null
b people set Ana --settles-up >/dev/null
b subscriptions add Music 9.99 >/dev/null

# command line | least depth. A name typed (--category) needs its list before
# the write that carries its id; everything else can go in one round.
cases=(
  "expenses|1"
  "expenses list --month 2026-12|1"
  "expenses get $expense|1"
  "expenses add 3.50 Tea|1"
  "expenses add 3.50 Tea --category Tea|2"
  "expenses edit $expense --note x|1"
  "expenses edit $expense --category Tea|2"
  "income|1"
  "income get $income|1"
  "income add 5 Refund|1"
  "income edit $income --note y|1"
  "categories|1"
  "categories get Tea|2"
  "categories edit Tea --budget 45|2"
  "budget|1"
  "budget set --total 2000|1"
  "budget set --category Tea=50|2"
  "home|1"
  "history|1"
  "planned|1"
  "planned add 100 Bonus --date 2027-06-01|1"
  "people|1"
  "people show Ana|2"
  "people lent Ana 5|2"
  "subscriptions|1"
  "subscriptions show Music|2"
  "accounts|1"
  "accounts show Savings|2"
  "assets|1"
  "assets show Flat|2"
  "networth|1"
  "fx USD|1"
  "timeline|1"
  "projection|1"
  "alerts|1"
  "reports|1"
  "reports show by-category|1"
  "profile|1"
  "account|1"
  "imports|1"
  "files|1"
  "chats|1"
  "tools|1"
  "whoami|1"
)

# The quickest of `runs` runs, in milliseconds; every run must succeed.
timed() {
  local best="" line=$1
  for _ in $(seq "$runs"); do
    local start end ms
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    if ! "$budgora" $line >/dev/null 2>&1 </dev/null; then
      echo "roundtrips: \`budgora $line\` failed" >&2
      exit 1
    fi
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

declare -A plain
for c in "${cases[@]}"; do plain[${c%|*}]=$(timed "${c%|*}"); done
control -d "{\"path\": \"/api/*\", \"status\": 0, \"delayMs\": $delay, \"times\": 0}" \
  "$api/__sandbox/fault"

printf '%-48s %8s %8s %6s %6s\n' "command" "plain" "delayed" "depth" "least"
worse=0
for c in "${cases[@]}"; do
  line=${c%|*} least=${c##*|}
  slow=$(timed "$line")
  depth=$(python3 -c "print(round(($slow - ${plain[$line]}) / $delay))")
  mark=""
  if [ "$depth" -gt "$least" ]; then mark=" !"; worse=$((worse + 1)); fi
  printf '%-48s %6sms %6sms %6s %6s%s\n' "${line:0:48}" "${plain[$line]}" "$slow" "$depth" \
    "$least" "$mark"
done
control -X DELETE "$api/__sandbox/fault"
echo "$worse command(s) above their least depth (delay ${delay} ms, best of $runs)"
