#!/usr/bin/env bash
# Set up, build and start Tessaly.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/app/tessaly" "$@"
