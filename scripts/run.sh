#!/usr/bin/env bash
# Builds the program and starts it against the emulated amplifier.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset dev
cmake --build --preset dev -j"$(nproc)"
if [ -x build/dev/src/gui/sonalis ]; then
  exec build/dev/src/gui/sonalis --simulate "$@"
fi
exec build/dev/src/cli/sonalis-cli "$@"
