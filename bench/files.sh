#!/usr/bin/env bash
# Upload and download of one 50 MB file to the local sandbox: `budgora files
# upload` next to `curl -T` to the same kind of storage address (announced the
# same way, so each run stores fresh), and `budgora files download` next to
# `curl -o` of the same address, side by side in one run; then the peak memory
# of each against the program at rest (`budgora version`). Streamed, the
# transfers should cost a few megabytes more than rest, never the file.
#
# budgora's upload does more than curl's: it hashes the file first and makes
# the two small API requests around the transfer (announce, complete). So the
# upload is also set beside "sha256sum + curl -T", the floor of that protocol.
#
# usage: bench/files.sh          (RUNS=5 SIZE_MB=50 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init files cmake hyperfine curl jq python3 sha256sum
runs=${RUNS:-5}
size_mb=${SIZE_MB:-50}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox
bench_login

c="curl -sS --fail --noproxy 127.0.0.1"
# Done at completion, addresses that outlive the run.
$c -H 'Content-Type: application/json' \
  -d '{"processingPolls": 0, "urlLifetimeSeconds": 86400}' "$api/__sandbox/documents" >/dev/null

file=$work/statement.txt
# Text (so the service keeps it as text), a little longer than wanted, then cut.
head -c $((size_mb * 750 * 1000)) /dev/urandom | base64 -w 76 >"$file"
truncate -s $((size_mb * 1000 * 1000)) "$file"
sum=$(sha256sum "$file" | cut -d' ' -f1)
bytes=$(stat -c %s "$file")

# Before each upload: whatever is stored is deleted, so the same bytes are not
# a duplicate; for curl, a fresh announcement whose address it then uses.
cat >"$work/forget" <<SH
#!/bin/sh
for id in \$($c -H @$work/headers "$api/api/v1/documents?limit=100" | jq -r '.items[].id'); do
  $c -X DELETE -H @$work/headers "$api/api/v1/documents/\$id" >/dev/null
done
SH
cat >"$work/announce" <<SH
#!/bin/sh
$work/forget
$c -H @$work/headers -H 'Content-Type: application/json' \\
  -d '{"filename": "statement.txt", "contentType": "text/plain", "size": $bytes, "sha256": "$sum", "source": "storage"}' \\
  "$api/api/v1/documents" | jq -r '.upload.url' >$work/upload.url
SH
cat >"$work/curl-put" <<SH
#!/bin/sh
exec $c -o /dev/null -T $file -H 'Content-Type: text/plain' -H 'X-Content-Sha256: $sum' "\$(cat $work/upload.url)"
SH
# The protocol's own floor: the whole file hashed before the first byte goes.
cat >"$work/hash-put" <<SH
#!/bin/sh
sha256sum $file >/dev/null && exec $work/curl-put
SH
chmod +x "$work/forget" "$work/announce" "$work/curl-put" "$work/hash-put"

hyperfine --style basic -N --runs "$runs" --export-json "$work/up.json" \
  --prepare "$work/announce" -n "curl -T" "$work/curl-put" \
  --prepare "$work/announce" -n "sha256sum + curl -T" "$work/hash-put" \
  --prepare "$work/forget" -n "budgora files upload" "$budgora --quiet files upload $file" >&2

# One stored copy for the downloads, and the address curl is given.
"$work/forget"
id=$("$budgora" --json files upload "$file" | jq -r '.uploaded[0].document.id')
url=$($c -H @$work/headers "$api/api/v1/documents/$id/download" | jq -r .url)
$c -o "$work/by-curl" "$url"
"$budgora" --quiet files download "$id" --out "$work/by-budgora"
cmp -s "$work/by-curl" "$file" && cmp -s "$work/by-budgora" "$file" ||
  { echo "files: the downloads differ from the file" >&2; exit 1; }

hyperfine --style basic -N --warmup 1 --runs "$runs" --export-json "$work/down.json" \
  -n "curl -o" "$c -o $work/by-curl $url" \
  -n "budgora files download" "$budgora --quiet files download $id --force --out $work/by-budgora" >&2

python3 - "$work" "$budgora" "$file" "$id" <<'PY'
import json, os, subprocess, sys
work, budgora, file, doc = sys.argv[1:]
def results(name):
    return {x["command"]: x for x in json.load(open(f"{work}/{name}.json"))["results"]}
for name, theirs, ours in (("up", "curl -T", "budgora files upload"),
                           ("down", "curl -o", "budgora files download")):
    r = results(name)
    for n in (theirs, ours):
        x = r[n]
        print(f"{n + ':':24} {x['median'] * 1000:8.1f} ms  (mean {x['mean'] * 1000:.1f}, "
              f"± {x['stddev'] * 1000:.1f})")
    print(f"{ours + ' / ' + theirs + ':':40} {r[ours]['median'] / r[theirs]['median']:5.2f}"
          "   (medians; goal: at most 1.1)")
    if name == "up":
        floor = r["sha256sum + curl -T"]
        print(f"{'sha256sum + curl -T:':24} {floor['median'] * 1000:8.1f} ms")
        print(f"{ours + ' / (sha256sum + curl -T):':40} {r[ours]['median'] / floor['median']:5.2f}"
              "   (medians: against the protocol's floor)")

def peak(argv, prepare=None):
    if prepare:
        subprocess.run([prepare], check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True).stderr
    return int(out.strip().splitlines()[-1]) / 1024
if os.path.exists("/usr/bin/time"):
    rest = peak([budgora, "version"])
    up = peak([budgora, "--quiet", "files", "upload", file], f"{work}/forget")
    subprocess.run([budgora, "--quiet", "files", "upload", file], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ids = json.loads(subprocess.run([budgora, "--json", "files", "list"], check=True,
                                    capture_output=True, text=True).stdout)["items"]
    down = peak([budgora, "--quiet", "files", "download", ids[0]["id"], "--force", "--out",
                 f"{work}/by-budgora"])
    print(f"peak memory, at rest:   {rest:6.1f} MB")
    print(f"peak memory, upload:    {up:6.1f} MB  (+{up - rest:.1f}; goal: under +16)")
    print(f"peak memory, download:  {down:6.1f} MB  (+{down - rest:.1f}; goal: under +16)")
PY
