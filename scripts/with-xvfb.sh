#!/bin/sh
# Runs a command on a private X server of its own, so that GUI tests never
# draw on the user's display and can run side by side: Xvfb (with GLX, 24-bit
# visuals with depth and stencil buffers) picks a free display number itself,
# the command gets it in DISPLAY and RT_XVFB_DISPLAY, and the server is stopped
# when the command ends. The exit status is the command's. Sanitizer options
# for GL programs are added to ASAN_OPTIONS and LSAN_OPTIONS. The screen is
# RT_XVFB_SCREEN, WIDTHxHEIGHTxDEPTH, 640x480x24 when unset.
#
#   [RT_XVFB_SCREEN=1600x1200x24] scripts/with-xvfb.sh COMMAND [ARGS...]
set -u
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
screen=${RT_XVFB_SCREEN:-640x480x24}
case "$screen" in
  *[!0-9x]*|x*|*x|*xx*|*x*x*x*) ok=no ;;
  *x*x*) ok=yes ;;
  *) ok=no ;;
esac
if [ "$ok" != yes ]; then
  echo "with-xvfb: RT_XVFB_SCREEN=$screen is not WIDTHxHEIGHTxDEPTH" >&2
  exit 2
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/rt-xvfb.XXXXXX") || exit 1
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/log" </dev/null &
pid=$!
# The server writes its number once it accepts clients; end of file means it died.
number=""
read -r number <"$dir/display"
case "$number" in
  ''|*[!0-9]*)
    echo "with-xvfb: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
    ;;
esac

# Sanitizer builds drawing with Mesa: LeakSanitizer's tracking of dynamic
# thread-local storage misreads what llvmpipe leaves there and crashes the leak
# check, and Mesa keeps allocations of its own to the end of the process.
here=$(cd "$(dirname "$0")" && pwd)
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan-mesa.supp"
export ASAN_OPTIONS LSAN_OPTIONS

mkdir -m 700 "$dir/runtime"
DISPLAY=":$number" RT_XVFB_DISPLAY=":$number" XDG_RUNTIME_DIR="$dir/runtime" "$@"
