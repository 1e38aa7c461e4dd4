# What every benchmark script does first, sourced by them (never run):
#   bench_init NAME TOOL...   root, build dir and a scratch dir removed on exit;
#                             stops when a tool is missing
#   bench_build TARGET...     configures the bench build once, builds the targets
#   bench_sandbox             starts budgora-sandbox (auto-approve, a free port);
#                             sets $api, stopped on exit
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
