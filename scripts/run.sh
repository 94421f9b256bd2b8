#!/usr/bin/env bash
# Builds the program and starts it against the emulated amplifier.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset dev
# Only what runs: the tests, benchmarks and fuzzers are built by test.sh.
cmake --build --preset dev -j"$(nproc)" --target sonalis sonalis-cli sonalis-sim
exec build/dev/src/gui/app/sonalis --simulate "$@"
