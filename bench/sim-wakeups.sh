#!/usr/bin/env bash
# Wake-ups of the emulated amplifier while nothing arrives: starts sonalis-sim,
# lets it settle, and counts the context switches of all its threads over a
# few seconds. Prints wake-ups per second.
#
#   bench/sim-wakeups.sh build/dev/src/sim/sonalis-sim [seconds]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 SONALIS_SIM [seconds]" >&2
  exit 2
fi
seconds=${2:-5}
out=$(mktemp)
"$1" >"$out" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$out"' EXIT
sleep 1
switches() {
  local total=0 n
  for status in /proc/"$pid"/task/*/status; do
    n=$(awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }' "$status")
    total=$((total + n))
  done
  echo "$total"
}
before=$(switches)
sleep "$seconds"
after=$(switches)
echo "$1: $(((after - before) / seconds)) wake-ups per second while idle (port $(head -1 "$out"))"
