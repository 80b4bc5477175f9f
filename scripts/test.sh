#!/bin/sh
# Installs what is missing, then builds and tests twice: a normal build and a
# sanitizer build; then runs the fuzz targets over their regression corpus.
# Ends with CTest's summary.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"
JOBS=$(nproc)

# Every CI build fails on any compiler warning.
build() { # dir, extra cmake args...
  dir=$1; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_WERROR=ON "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}

build build-ci
build build-ci-asan -DRT_SANITIZE=ON
# The fuzz targets (clang, libFuzzer); CTest runs each once over its
# committed regression corpus.
build build-ci-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRT_FUZZ=ON \
  -DRT_BUILD_TESTS=OFF

export ASAN_OPTIONS=detect_leaks=1
# The GUI tests run real timers against an X server; on a loaded machine a
# test that failed gets one more run before it counts.
RERUN="--repeat until-pass:2"
status=0
echo "== tests: normal build"
ctest --test-dir "$ROOT/build-ci" -j "$JOBS" $RERUN --output-on-failure || status=1
echo "== tests: sanitizer build"
ctest --test-dir "$ROOT/build-ci-asan" -j "$JOBS" $RERUN --output-on-failure || status=1
echo "== fuzz targets: regression corpus"
ctest --test-dir "$ROOT/build-ci-fuzz" -j "$JOBS" $RERUN --output-on-failure || status=1
exit $status
