#!/usr/bin/env bash
# Resident memory of the program on a real display once it has started and sat idle: starts
# each program N times, each under a fresh temporary HOME, waits, reads VmRSS (and the private
# part, RssAnon) from /proc and ends it. The programs take turns, so a noisy machine weighs on
# all of them alike. Prints each program's median and runs (MB).
#
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/idle-rss.sh -n 7 -w 3 \
#       old/build/rel/src/gui/app/sonalis build/rel/src/gui/app/sonalis
set -euo pipefail

runs=5
wait_s=3
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -w) wait_s=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ] || [ -z "${DISPLAY:-}" ]; then
  echo "usage: DISPLAY=... $0 [-n runs] [-w seconds] program..." >&2
  exit 2
fi

declare -A rss anon
for ((run = 0; run < runs; ++run)); do
  for program in "$@"; do
    home=$(mktemp -d)
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
      XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state "$program" >/dev/null 2>&1 &
    pid=$!
    sleep "$wait_s"
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$program ended before it was measured" >&2
      rm -rf "$home"
      exit 1
    fi
    rss[$program]+="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status") "
    anon[$program]+="$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status") "
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
  done
done

# Median of kB values, printed in MB with one decimal; then every run.
median_mb() {
  local sorted values count m
  sorted=$(tr ' ' '\n' <<<"$1" | grep . | sort -n | tr '\n' ' ')
  read -r -a values <<<"$sorted"
  count=${#values[@]}
  if ((count % 2)); then m=${values[count / 2]}; else m=$(( (values[count / 2 - 1] + values[count / 2]) / 2 )); fi
  printf '%d.%d MB  runs:' $((m / 1024)) $(( (m % 1024) * 10 / 1024 ))
  for v in "${values[@]}"; do printf ' %d.%d' $((v / 1024)) $(( (v % 1024) * 10 / 1024 )); done
}

for program in "$@"; do
  printf '%s\n  VmRSS median %s\n  RssAnon median %s\n' "$program" "$(median_mb "${rss[$program]}")" \
    "$(median_mb "${anon[$program]}")"
done
