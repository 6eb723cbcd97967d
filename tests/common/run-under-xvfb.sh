#!/usr/bin/env bash
# Runs a test program in a real X session: a private Xvfb server on a free
# display, the xcb platform, so that placement, focus and event order are
# those a person meets. The server ends with the program. TESSALY_XVFB_SCREEN
# sets the screen (default 1280x1024x24).
set -euo pipefail
dir=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 "${TESSALY_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
export QT_QPA_PLATFORM=xcb
"$@"
