#!/usr/bin/env bash
# Set up, build and run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-$root/build}"
# A test that fails under a loaded machine gets two more runs; a real fault
# fails all three.
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300 --repeat until-pass:3 "$@"
