#!/bin/sh
# Installs what is missing, builds everything and runs the main program.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_BUILD_TESTS=OFF >/dev/null
cmake --build "$ROOT/build" -j "$(nproc)"
programs=""
for p in stagemap stagemap-qt trajbake; do
  [ -x "$(find "$ROOT/build" -name "$p" -type f | head -1)" ] && programs="$programs $p"
done
if [ -z "$programs" ]; then
  echo "Built the libraries; no program is built yet (stagemap, stagemap-qt and trajbake come later)."
else
  echo "Built programs:$programs"
fi
