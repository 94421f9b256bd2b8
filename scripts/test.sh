#!/usr/bin/env bash
# Builds everything and runs all tests (offscreen for the GUI tests).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
preset="${SONALIS_PRESET:-dev}"
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j"$(nproc)"
