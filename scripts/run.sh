#!/bin/sh
# Installs what is missing, builds everything and runs the main job: the
# viewer stagemap on the bundled sample calibration.
#
# With DISPLAY set, the viewer runs there until you exit it (File > Exit or
# Ctrl+E). Without, it runs on a private Xvfb screen of 1600x1200x24 until it
# has drawn (two screenshots alike, at most 30 s), the screenshot is saved as
# build/stagemap-sample.png and its path printed; then the viewer is ended
# with Ctrl+E (or by its pid) and the server by its pid.
#
# STAGEMAP_PROGRAM=path runs that program as it is, without installing or
# building; STAGEMAP_SHOT=path saves the screenshot there instead.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
sample="$ROOT/motif/viewer/sample/stage.cal"
program=${STAGEMAP_PROGRAM:-}
if [ -z "$program" ]; then
  "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build" -j "$(nproc)"
  program="$ROOT/build/motif/viewer/stagemap"
fi
shot=${STAGEMAP_SHOT:-$ROOT/build/stagemap-sample.png}

echo "stagemap $sample"
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$sample"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/stagemap-run.XXXXXX")
server=""
viewer=""
cleanup() {
  if [ -n "$viewer" ] && kill -0 "$viewer" 2>/dev/null; then kill "$viewer" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The server picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

"$program" "$sample" >"$work/out.log" 2>"$work/err.log" &
viewer=$!

# Drawn once two screenshots in a row agree, after the window shows.
shown=""
previous=""
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt 30 ]; do
  if ! kill -0 "$viewer" 2>/dev/null; then
    break
  fi
  if [ -z "$shown" ]; then
    window=$(xdotool search --onlyvisible --name "StageMap - " 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && shown=yes
  fi
  if [ -n "$shown" ]; then
    /usr/bin/import -window root "$work/shot.png" 2>/dev/null || true
    if [ -n "$previous" ] && cmp -s "$work/shot.png" "$previous"; then
      cp "$work/shot.png" "$shot"
      echo "$shot"
      # The user's way out first; the pid only when that does not end it.
      xdotool mousemove --window "$window" 20 20 windowfocus --sync "$window" key ctrl+e \
        2>/dev/null || true
      i=0
      while kill -0 "$viewer" 2>/dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
      done
      if kill -0 "$viewer" 2>/dev/null; then kill "$viewer" 2>/dev/null || true; fi
      wait "$viewer" 2>/dev/null || true
      viewer=""
      exit 0
    fi
    cp "$work/shot.png" "$work/previous.png"
    previous="$work/previous.png"
  fi
  sleep 0.5
done

echo "stagemap did not show its window:" >&2
cat "$work/out.log" "$work/err.log" >&2
exit 1
