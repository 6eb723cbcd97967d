#!/usr/bin/env bash
# Starts a simulated Aspen mk4 gauge on a pseudo-terminal and maps it to a
# COM number, so Tessaly can be tried without a gauge:
#
#   scripts/demo-gauge.sh [COM number]      (default 7)
#
# The gauge holds two batches, "B1" (5 readings: 100 to 104 µm) and "B2"
# (3 readings: 200 to 202 µm). Each line typed here sends a live reading: a
# number in µm, or just Enter for the next of 150, 151, ... . Ctrl+C stops
# the gauge and takes its line out of the COM port table again (a line the
# user had for that COM number comes back).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
com=${1:-7}
case $com in
  '' | *[!0-9]* | 0*) echo "usage: $0 [COM number 1-255]" >&2; exit 2 ;;
esac
[ "$com" -le 255 ] || { echo "usage: $0 [COM number 1-255]" >&2; exit 2; }

if [ ! -f "$build/build.ninja" ]; then
  "$root/scripts/setup.sh"
  BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
fi
cmake --build "$build" --target tessaly-sim-gauge >/dev/null
sim=$build/tests/sim/tessaly-sim-gauge

table=${XDG_CONFIG_HOME:-$HOME/.config}/Tessaly/comports.txt
mkdir -p "$(dirname "$table")"
work=$(mktemp -d)
created=0
[ -e "$table" ] || created=1
# A mapping the user had for this COM number comes back when we end.
previous=$( [ -e "$table" ] && grep "^COM$com=" "$table" | tail -n 1 || true)

# Rewrites the table without our COM line, plus the given line (if any):
# written beside and renamed over, so the program never reads half a table.
rewrite_table() {
  local tmp="$table.demo-$$"
  {
    if [ -e "$table" ]; then
      grep -v "^COM$com=" "$table" || true
    elif [ "$created" = 1 ]; then
      # Without a table the program offers COM1-4 on the first serial
      # ports; keep them while ours is in.
      printf 'COM%d=/dev/ttyS%d\n' 1 0 2 1 3 2 4 3
    fi
    [ -z "${1:-}" ] || printf '%s\n' "$1"
  } >"$tmp"
  mv -f "$tmp" "$table"
}

cleanup() {
  trap - EXIT INT TERM
  [ -n "${simpid:-}" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  if [ -n "${mapped:-}" ] && [ -e "$table" ]; then
    rewrite_table "$previous"
    # A table we made that holds only the serial ports' defaults goes again.
    if [ "$created" = 1 ] && [ "$(cat "$table")" = "$(printf 'COM%d=/dev/ttyS%d\n' 1 0 2 1 3 2 4 3)" ]; then
      rm -f "$table"
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkfifo "$work/out"
"$sim" --batch B1=5 --batch B2=3 <&0 >"$work/out" &
simpid=$!
exec 3<"$work/out"
IFS= read -r -u 3 pty || { echo "the simulated gauge did not start" >&2; exit 1; }
rewrite_table "COM$com=$pty"
mapped=1

cat <<TEXT
A simulated Aspen mk4 gauge is on $pty, mapped as COM$com in
$table.

In Tessaly (./run.sh):
  1. Add the gauge: the wizard opens by itself on the first start (later:
     select "My Gauges", then "Add Gauge" on the toolbar): Next, "Serial
     RS232 Gauge", Next, "Vostrel Aspen/4", Next, "COM$com", Next, Finish.
  2. "Connect" on the toolbar: the gauge's batch list shows B1 and B2.
  3. "Download" on the toolbar: "New Folder", type a name, Enter, OK; the
     folder appears under Data in the tree with B1 and B2 in it.
  4. Select that folder, then B1: the viewer shows its readings and header.
  5. The viewer's "Reports" tab: a standard report of B1; "PDF" on the
     toolbar writes it to a file.
  6. Live link: drag B1 from the file list onto the gauge's node under My
     Gauges, then type a number here and Enter: B1 gets the reading.

Type a reading in µm (or just Enter) to send it live; Ctrl+C to stop.
TEXT
while IFS= read -r -u 3 line; do
  echo "gauge: $line"
done
wait "$simpid" 2>/dev/null || true
