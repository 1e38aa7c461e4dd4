#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#
# usage: fuzz/run.sh [TARGET...]     (FUZZ_SECONDS=60 BUILD_DIR=build/fuzz CLANG=clang-16)
# Seeds come from fuzz/corpus/<target>/; what a run finds is kept in
# $BUILD_DIR/corpus/<target>/, and a crashing input in $BUILD_DIR/<target>-crash-*.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
clang=${CLANG:-clang-16}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=$clang CXX=${clang/clang/clang++} cmake -S "$root" -B "$build" -G Ninja \
    -DBUDGORA_FUZZ=ON -DBUDGORA_TESTS=OFF >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^budgora_fuzz_target(\([a-z_0-9]*\).*/\1/p' "$here/CMakeLists.txt")
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null

status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  seeds=()
  [ -d "$here/corpus/$t" ] && seeds=("$here/corpus/$t")
  echo "== $t: ${seconds}s"
  if "$build/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/$t-" "$build/corpus/$t" "${seeds[@]}" 2>"$build/$t.log"; then
    grep -E '^Done [0-9]+ runs' "$build/$t.log" || true
  else
    status=1
    echo "$t: FAILED, see $build/$t.log" >&2
    tail -n 30 "$build/$t.log" >&2
  fi
done
exit $status
