# What every benchmark script does first, sourced by them (never run):
#   bench_init NAME TOOL...   root, build dir and a scratch dir removed on exit;
#                             stops when a tool is missing
#   bench_build TARGET...     configures the bench build once, builds the targets
#   bench_sandbox             starts budgora-sandbox (auto-approve, a free port);
#                             sets $api, stopped on exit
#   bench_login               signs budgora in to it (file store) and writes the
#                             token as a header for curl in $work/headers
# shellcheck shell=bash

bench_name=""
sandbox_pid=""

bench_cleanup() {
  if [ -n "$sandbox_pid" ]; then
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

bench_init() {
  bench_name=$1
  shift
  here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
  root=$(dirname "$here")
  build=${BUILD_DIR:-$root/build/bench}
  work=$(mktemp -d)
  trap bench_cleanup EXIT
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "$bench_name: $tool is missing (scripts/bootstrap)" >&2; exit 1; }
  done
}

bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBUDGORA_BENCH=ON -DBUDGORA_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target "$@" >/dev/null
}

bench_sandbox() {
  "$build/sandbox/budgora-sandbox" --auto-approve --port 0 >"$work/sandbox.out" 2>"$work/sandbox.err" &
  sandbox_pid=$!
  api=""
  for _ in $(seq 100); do
    api=$(sed -n 's/^listening on //p' "$work/sandbox.out")
    [ -n "$api" ] && break
    kill -0 "$sandbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$api" ] ||
    { echo "$bench_name: the sandbox did not start" >&2; cat "$work/sandbox.err" >&2; exit 1; }
}

# A login without the browser: a fresh grant from the sandbox's control
# surface, written where the file store looks for the login of this API URL
# (host and port, with ":" as "_"), 0600 in a 0700 directory. Exports what
# budgora needs to use it; $work/headers holds the same bearer token for curl.
bench_login() {
  mkdir -m 0700 "$work/config"
  export BUDGORA_API_URL="$api" BUDGORA_CONFIG_DIR="$work/config"
  export BUDGORA_CLI_CREDENTIAL_STORE=file BUDGORA_NO_AUTO_UPDATE=1
  local hostport=${api#http://}
  (umask 077 && curl -sS --fail --noproxy 127.0.0.1 -H 'Content-Type: application/json' -d '{}' \
    "$api/__sandbox/tokens" | jq --arg api "$api" '{
      api_url: $api, client_id, access_token, refresh_token,
      access_expires_at: (now + .expires_in | strftime("%Y-%m-%dT%H:%M:%SZ")),
      stored_at: (now | strftime("%Y-%m-%dT%H:%M:%SZ"))}' \
    >"$work/config/credentials-${hostport//:/_}.json")
  local token
  token=$(jq -r .access_token "$work"/config/credentials-*.json)
  (umask 077 && printf 'Authorization: Bearer %s\n' "$token" >"$work/headers")
}
