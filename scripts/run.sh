#!/bin/sh
# Installs what is missing, builds everything and runs the main job: trajbake
# on the bundled sample camera rig.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_BUILD_TESTS=OFF >/dev/null
cmake --build "$ROOT/build" -j "$(nproc)"
# The main job: bake the bundled sample's corner camera into a motion.
trajbake="$ROOT/build/tools/trajbake/trajbake"
sample="$ROOT/tools/trajbake/sample"
out="$ROOT/build/sample-camera.mo"
echo "trajbake -print_fov camera-rig.mdl camera-rig.dof studio.cal 2 $out"
"$trajbake" -print_fov "$sample/camera-rig.mdl" "$sample/camera-rig.dof" "$sample/studio.cal" 2 "$out"
cat "$out"
