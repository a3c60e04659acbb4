#!/usr/bin/env bash
# Build and run every test. Optional argument: the preset (default, debug, sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset"
