#!/usr/bin/env bash
# Set up, build and start Tessaly.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
# The storage templates made by the build, as an installed copy would find
# them under /usr/share/Tessaly.
export XDG_DATA_DIRS="$build/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
exec "$build/app/tessaly" "$@"
