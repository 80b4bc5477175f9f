#!/bin/sh
# Builds the fuzz targets and runs them all at once, each for SECONDS, then
# prints per target the executions, the coverage reached and what it found.
#   scripts/fuzz.sh SECONDS [TARGET ...]
# New inputs and findings go to $RT_FUZZ_OUT/<target>/ (default fuzz-out/,
# ignored by git); the committed corpus under fuzz/corpus/ is only read. A
# crash, hang or leak stops libFuzzer, so a target is started again on its
# grown corpus until its time is used up.
set -e
SECS=${1:?usage: scripts/fuzz.sh SECONDS [TARGET ...]}
shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${RT_FUZZ_BUILD:-$ROOT/build-fuzz}
OUT=${RT_FUZZ_OUT:-$ROOT/fuzz-out}
"$ROOT/scripts/install-deps.sh"
JOBS=$(nproc)

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRT_FUZZ=ON -DRT_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"

if [ $# -eq 0 ]; then
  for d in "$ROOT"/fuzz/corpus/*/; do
    name=$(basename "$d")
    [ -x "$BUILD/fuzz/$name" ] && set -- "$@" "$name"
  done
fi

# One target: runs until SECS have passed, restarting after each finding.
run_target() {
  name=$1
  dir=$OUT/$name
  mkdir -p "$dir/corpus" "$dir/findings" "$dir/tmp"
  rm -f "$dir"/log.* "$dir"/findings/*
  dict=""
  [ -f "$ROOT/fuzz/dict/$name.dict" ] && dict="-dict=$ROOT/fuzz/dict/$name.dict"
  start=$(date +%s)
  end=$((start + SECS))
  n=0 execs=0 restarts=0
  while [ "$(date +%s)" -lt "$end" ] && [ $restarts -lt 50 ]; do
    left=$((end - $(date +%s)))
    [ $left -lt 1 ] && break
    log=$dir/log.$n
    TMPDIR=$dir/tmp "$BUILD/fuzz/$name" -max_total_time=$left -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/" $dict \
      "$dir/corpus" "$ROOT/fuzz/corpus/$name" >"$log" 2>&1 && rc=0 || rc=$?
    e=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    execs=$((execs + ${e:-0}))
    n=$((n + 1))
    [ $rc -eq 0 ] && break
    restarts=$((restarts + 1))
    # An input of the corpus itself fails: restarting would only repeat it.
    grep -q 'INITED' "$log" || break
  done
  took=$(($(date +%s) - start))
  stats=$(cat "$dir"/log.* | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -n 1)
  corpus=$(ls "$dir/corpus" | wc -l)
  found=$(ls "$dir/findings" | wc -l)
  printf '%-24s %5ss  %10s execs  %-22s corpus %5s  findings %s\n' \
    "$name" "$took" "$execs" "${stats:-cov: ? ft: ?}" "$corpus" "$found" >"$dir/summary"
  for f in "$dir"/findings/*; do
    [ -e "$f" ] && echo "    $f" >>"$dir/summary"
  done
  return 0
}

for name in "$@"; do
  run_target "$name" &
done
wait

echo "== fuzzing for ${SECS}s per target (output in $OUT)"
for name in "$@"; do
  cat "$OUT/$name/summary"
done
