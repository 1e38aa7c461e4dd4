#!/usr/bin/env bash
# Every expense of a large ledger: `budgora expenses list --all --json` next to
# two peers, side by side in one run against the local sandbox: the transfer
# floor (one curl process fetching the same pages of 200 over one kept-alive
# connection and doing nothing with them), and a shell loop of curl following
# nextCursor with jq joining the pages into one document; then the peak memory
# of each next to the size of what budgora prints.
#
# BUDGORA=path/to/budgora times another build (an older one, say) in the same
# run as this one: "budgora (other)".
#
# When the sandbox itself is the bottleneck (it filters the ledger for every
# page), the floor is mostly its time; SERVER=nginx then serves the same pages,
# fetched once from the sandbox, from a local nginx, and every peer is timed
# against that.
#
# The sandbox generates the expenses; the login is minted by the sandbox's
# control surface and written with the file store, so no browser is involved.
#
# usage: bench/expenses_list.sh
#   (COUNT=20000 RUNS=10 BUILD_DIR=build/bench SERVER=sandbox|nginx BUDGORA=)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init expenses_list cmake hyperfine curl jq python3
count=${COUNT:-20000}
runs=${RUNS:-10}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox

control() { curl -sS --fail --noproxy 127.0.0.1 -H 'Content-Type: application/json' -d "$2" "$api/__sandbox/$1"; }
made=$(control generate "{\"expenses\": $count, \"seed\": 1}" | jq -r .count)
[ "$made" = "$count" ] || { echo "expenses_list: generated $made expenses, not $count" >&2; exit 1; }

bench_login
printf 'Accept: application/json\n' >>"$work/headers"

# The generated ledger spans the last 24 months and has "Not mine" expenses,
# so both list from a date far back with every owner. curl offers the answer
# encodings that budgora offers (all that libcurl knows), so both are sent the
# same bytes.
ours=("$budgora" expenses list --all --json --from 2000-01-01 --owner all)
# The loop also notes each page's URL, for the floor.
cat >"$work/curl-pages" <<EOF
#!/usr/bin/env bash
set -euo pipefail
cursor=""
while :; do
  page=\$(curl -sS --fail --compressed --noproxy 127.0.0.1 -H @$work/headers -G \\
    --data-urlencode from=2000-01-01 --data-urlencode owner=all --data-urlencode limit=200 \\
    \${cursor:+--data-urlencode "cursor=\$cursor"} "$api/api/v1/expenses")
  printf '%s\n' "\$page"
  [ -z "\${PAGE_URLS:-}" ] || printf '%s\n' "\$cursor" >>"\$PAGE_URLS"
  cursor=\$(jq -r '.nextCursor // ""' <<<"\$page")
  [ -n "\$cursor" ] || break
done | jq -s '{items: [.[].items[]], nextCursor: null}'
EOF
chmod 0755 "$work/curl-pages"

# Both must list the same expenses in the same order before their speed means anything.
"${ours[@]}" 2>/dev/null >"$work/ours.json"
PAGE_URLS="$work/cursors" "$work/curl-pages" >"$work/theirs.json"

# The floor: the same requests, with the same headers and encodings, from one
# curl process that reuses its connection and writes the answers nowhere.
floor_config() { # API, then where each page goes: /dev/null or a directory
  while read -r cursor; do
    local url="$1/api/v1/expenses?from=2000-01-01&owner=all&limit=200" arg=""
    [ -z "$cursor" ] || arg=$(jq -rn --arg c "$cursor" '$c | @uri')
    [ -z "$arg" ] || url+="&cursor=$arg"
    local to=/dev/null
    [ "$2" = /dev/null ] || to="$2/$arg.json"
    printf 'url = "%s"\noutput = "%s"\n' "$url" "$to"
  done <"$work/cursors"
}
floor_config "$api" /dev/null >"$work/floor.cfg"
if [ "${SERVER:-sandbox}" = nginx ]; then
  # Each page under the name of its cursor as the query holds it (nginx does
  # not decode $arg_cursor); the first page is ".json".
  mkdir "$work/pages"
  floor_config "$api" "$work/pages" >"$work/fetch.cfg"
  curl -sS --fail --compressed --noproxy 127.0.0.1 -H "@$work/headers" -K "$work/fetch.cfg"
  sandbox_api=$api
  bench_nginx "$work/pages" \
    'location = /api/v1/expenses { default_type application/json; try_files /$arg_cursor.json =404; }'
  sed -i "s#$sandbox_api/#$api/#" "$work/curl-pages"
  floor_config "$api" /dev/null >"$work/floor.cfg"
  "${ours[@]}" 2>/dev/null | cmp -s - "$work/ours.json" ||
    { echo "expenses_list: budgora prints another document from nginx" >&2; exit 1; }
fi
floor=(curl -sS --fail --compressed --noproxy 127.0.0.1 -H "@$work/headers" -K "$work/floor.cfg")
[ "$(grep -c '^url' "$work/floor.cfg")" -eq $(((count + 199) / 200)) ] ||
  { echo "expenses_list: the floor fetches $(grep -c '^url' "$work/floor.cfg") pages" >&2; exit 1; }
"${floor[@]}"
jq -r '.items[].id' "$work/ours.json" >"$work/ours.ids"
jq -r '.items[].id' "$work/theirs.json" >"$work/theirs.ids"
[ "$(wc -l <"$work/ours.ids")" -eq "$count" ] || { echo "expenses_list: budgora listed $(wc -l <"$work/ours.ids") expenses, not $count" >&2; exit 1; }
cmp -s "$work/ours.ids" "$work/theirs.ids" || { echo "expenses_list: the listings differ" >&2; exit 1; }
[ "$(jq -r .next_cursor "$work/ours.json")" = null ] || { echo "expenses_list: next_cursor is not null" >&2; exit 1; }

other=()
if [ -n "${BUDGORA:-}" ]; then
  "$BUDGORA" "${ours[@]:1}" 2>/dev/null | cmp -s - "$work/ours.json" ||
    { echo "expenses_list: $BUDGORA prints another document" >&2; exit 1; }
  other=(-n "budgora (other)" "$BUDGORA ${ours[*]:1}")
fi
hyperfine --style basic -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n "floor: one curl" "${floor[*]}" -n "curl | jq" "$work/curl-pages" \
  -n "budgora expenses list --all --json" "${ours[*]}" "${other[@]}" >&2

python3 - "$work/times.json" "$count" "$work/ours.json" "$work/theirs.json" "$work/curl-pages" "${ours[@]}" <<'PY'
import json, os, subprocess, sys
times, count, ours_file, theirs_file, curl_pages, ours = (
    sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:])
r = {x["command"]: x for x in json.load(open(times))["results"]}
names = [n for n in ("floor: one curl", "curl | jq", "budgora expenses list --all --json",
                     "budgora (other)") if n in r]
print(f"{count} expenses, {(count + 199) // 200} pages of 200")
for name in names:
    x = r[name]
    print(f"{name + ':':38} {x['mean'] * 1000:8.1f} ms  (± {x['stddev'] * 1000:.1f}, "
          f"median {x['median'] * 1000:.1f})")
med = lambda n: r[n]["median"]
for name in names[1:]:
    print(f"{name} / floor (medians):".ljust(39) + f"{med(name) / med(names[0]):8.2f}")

def peak(argv):
    # GNU time reports the largest resident set of the command or, for the
    # shell loop, of the largest process it waited for (jq -s holds every page).
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True).stderr
    return int(out.strip().splitlines()[-1])
size = lambda p: os.path.getsize(p) / 1e6
if os.path.exists("/usr/bin/time"):
    mine = peak(ours) / 1024
    print(f"peak memory, budgora:                  {mine:8.1f} MB   "
          f"(prints {size(ours_file):.1f} MB of JSON: {mine * 1.048576 / size(ours_file):.2f}x)")
    if os.environ.get("BUDGORA"):
        theirs = peak([os.environ["BUDGORA"]] + ours[1:]) / 1024
        print(f"peak memory, budgora (other):          {theirs:8.1f} MB   "
              f"({theirs * 1.048576 / size(ours_file):.2f}x)")
    print(f"peak memory, curl | jq (largest):      {peak([curl_pages]) / 1024:8.1f} MB   "
          f"(prints {size(theirs_file):.1f} MB of JSON)")
PY
