#!/usr/bin/env bash
# A narrow clang-tidy pass over the core and the GUI: unused declarations and
# redundant code, the kind that piles up unnoticed. Needs a configured and built
# tree for its compile commands and generated headers (default build/ci).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure and build that tree first" >&2
  exit 2
fi
checks='-*,misc-unused-*,readability-redundant-*'
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
run-clang-tidy-14 -p "$build" -j"$(nproc)" -quiet -checks="$checks" \
  -header-filter="$PWD/src/(core|gui)/.*" "$PWD/src/(core|gui)/.*\\.cpp\$" >"$log" 2>&1 || true
if grep -q "warning:\|error:" "$log"; then
  grep -A3 "warning:\|error:" "$log"
  exit 1
fi
