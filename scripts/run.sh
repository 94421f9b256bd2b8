#!/usr/bin/env bash
# Builds the program and starts it against the emulated amplifier.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset dev
cmake --build --preset dev -j"$(nproc)"
exec build/dev/src/gui/app/sonalis --simulate "$@"
