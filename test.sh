#!/usr/bin/env bash
# Set up, build and run every test, each once: a test that fails now and
# then is a fault to find, not one to run again. TESSALY_TEST_REPEAT=n (opt
# in) gives a failed test up to n runs.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-$root/build}"
repeat=()
if [[ -n "${TESSALY_TEST_REPEAT:-}" ]]; then
    if ! [[ "$TESSALY_TEST_REPEAT" =~ ^[1-9][0-9]*$ ]]; then
        echo "TESSALY_TEST_REPEAT must be a positive whole number" >&2
        exit 2
    fi
    repeat=(--repeat "until-pass:$TESSALY_TEST_REPEAT")
fi
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300 "${repeat[@]}" "$@"
