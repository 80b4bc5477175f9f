#!/bin/sh
# Installs what is missing, then builds and tests twice: a normal build and a
# sanitizer build. Ends with CTest's summary.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"
JOBS=$(nproc)

build() { # dir, extra cmake args...
  dir=$1; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}

build build-ci
build build-ci-asan -DRT_SANITIZE=ON

export ASAN_OPTIONS=detect_leaks=1
status=0
echo "== tests: normal build"
ctest --test-dir "$ROOT/build-ci" -j "$JOBS" --output-on-failure || status=1
echo "== tests: sanitizer build"
ctest --test-dir "$ROOT/build-ci-asan" -j "$JOBS" --output-on-failure || status=1
exit $status
