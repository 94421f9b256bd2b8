#!/usr/bin/env bash
# Exec to first paint on a real display: starts each program N times with
# SONALIS_FIRST_PAINT set (see src/gui/ui/FirstPaintProbe.h), each run under a
# fresh temporary HOME, and takes the time from just before the start to the
# "first paint" line the program prints. The programs take turns, so a noisy
# machine weighs on all of them alike, with a pause before each start: a
# program started right after another painted pays for the X server and the
# font cache still busy with the previous one (the bare window most of all,
# some 17-20 ms), which flattered the ratio. Prints each program's median and
# runs (ms).
#
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/first-paint.sh -n 15 \
#       build/rel/bench/first_paint_bare build/rel/src/gui/app/sonalis
set -euo pipefail

runs=11
if [ "${1:-}" = "-n" ]; then
  runs=$2
  shift 2
fi
if [ $# -eq 0 ] || [ -z "${DISPLAY:-}" ]; then
  echo "usage: DISPLAY=... $0 [-n runs] program..." >&2
  exit 2
fi

declare -A times
for ((run = 0; run < runs; ++run)); do
  for program in "$@"; do
    home=$(mktemp -d)
    sleep 0.2
    start=${EPOCHREALTIME/[.,]/}
    line=$(HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
      XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state SONALIS_FIRST_PAINT=1 \
      "$program" 2>/dev/null | grep -m1 '^first paint ' || true)
    rm -rf "$home"
    if [ -z "$line" ]; then
      echo "$program printed no first paint" >&2
      exit 1
    fi
    painted=${line#first paint }
    times[$program]+="$(( (painted - start) / 100 )) "
  done
done

for program in "$@"; do
  # Tenths of a millisecond, sorted; the median of an even count is the mean of the middle two.
  sorted=$(tr ' ' '\n' <<<"${times[$program]}" | grep . | sort -n | tr '\n' ' ')
  read -r -a values <<<"$sorted"
  count=${#values[@]}
  if ((count % 2)); then
    median=${values[count / 2]}
  else
    median=$(( (values[count / 2 - 1] + values[count / 2]) / 2 ))
  fi
  all=""
  for v in "${values[@]}"; do all+="$(printf '%d.%d ' $((v / 10)) $((v % 10)))"; done
  printf '%-50s median %d.%d ms  runs: %s\n' "$program" $((median / 10)) $((median % 10)) "$all"
done
