#!/usr/bin/env bash
# Installs a build into a throw-away folder and runs the installed programs from
# there, so a broken install rule fails.
#
#   install-check.sh BUILD_DIR [--lint] [--deb FILE.deb]
#
# --deb unpacks that package instead of running `cmake --install`; --lint also
# validates the desktop entry, the AppStream metadata, the MIME entry and the
# manual pages with the Debian tools (desktop-file-utils, appstream, shared-mime-info, man-db).
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
lint=0
deb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --lint) lint=1 ;;
    --deb) deb="$2"; shift ;;
    *) echo "install-check: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

fail() { echo "install-check: $*" >&2; exit 1; }
# Output is kept whole before it is searched: `grep -q` on a pipe may close it
# early, and the writer's SIGPIPE would fail the check under pipefail.
run() { "$@" > "$root/out" || fail "$* failed"; }
printed() { grep -q "$1" "$root/out"; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache CMAKE_PROJECT_VERSION)"
gui="$(cache SONALIS_BUILD_GUI)"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

root="$(mktemp -d "${TMPDIR:-/tmp}/sonalis-install.XXXXXX")"
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$root/dest"
else
  DESTDIR="$root/dest" cmake --install "$build" --prefix /usr > "$root/install.log"
fi
usr="$root/dest/usr"
expect() { for f in "$@"; do [ -e "$usr/$f" ] || fail "not installed: /usr/$f"; done; }

# ---- the command-line programs -------------------------------------------------
for p in sonalis-cli sonalis-sim; do
  expect "bin/$p" "share/man/man1/$p.1.gz"
  [ "$("$usr/bin/$p" --version)" = "$p $version" ] || fail "$p --version does not print $p $version"
  run "$usr/bin/$p" --help
  printed "^usage: $p" || fail "$p --help prints no usage"
done
expect share/doc/sonalis/copyright share/doc/sonalis/changelog.gz share/doc/sonalis/user-guide.html
"$usr/bin/sonalis-cli" new -o "$root/fresh.eqs"
[ "$(stat -c %s "$root/fresh.eqs")" -eq 10600 ] || fail "sonalis-cli new wrote no settings file"
run "$usr/bin/sonalis-cli" show "$root/fresh.eqs" --set 1
printed "name: Type 1" || fail "sonalis-cli show prints no set"
# Every command of --help has its entry in the manual page.
if command -v man > /dev/null; then
  # Wide enough that no entry's first line (a long synopsis) wraps into what looks like the next entry.
  manual="$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$usr/share/man/man1/sonalis-cli.1.gz" 2>/dev/null)"
  for command in $("$usr/bin/sonalis-cli" --help |
                   sed -n 's/^  \([a-z][a-z-]*\)\( \(eq\|pass\|import\|export\)\)\{0,1\}.*/\1\2/p' | tr ' ' '_'); do
    grep -q "^       ${command//_/ } " <<< "$manual" || fail "man sonalis-cli lacks ${command//_/ }"
    # ... and every option of the command's own --help is in its entry (--log is said once for all).
    # A command may have several entries (measure --list-devices, measure --device ...): all count.
    entry="$(awk -v c="       ${command//_/ } " 'index($0, c) == 1 { on = 1; print; next }
                                                on && /^       [^ ]/ { on = 0 } on { print }' <<< "$manual")"
    for option in $("$usr/bin/sonalis-cli" ${command//_/ } --help | sed -n 's/^  \(-[-a-z]*\).*/\1/p'); do
      [ "$option" = --log ] && grep -q "Every link command takes" <<< "$manual" && continue
      grep -q -- "$option" <<< "$entry" || fail "man sonalis-cli: ${command//_/ } lacks $option"
    done
  done
fi

# The installed emulated amplifier answers the installed command-line tool.
"$usr/bin/sonalis-sim" --link "$root/amplifier" > "$root/sim.out" &
sim=$!
for _ in $(seq 100); do [ -e "$root/amplifier" ] && break; sleep 0.1; done
[ -e "$root/amplifier" ] || fail "sonalis-sim did not start"
"$usr/bin/sonalis-cli" version --port "$root/amplifier" > "$root/version.out" ||
  fail "sonalis-cli version against sonalis-sim failed"
grep -qi "hardware" "$root/version.out" || fail "sonalis-cli version printed: $(cat "$root/version.out")"
kill "$sim"; wait "$sim" 2>/dev/null || true; sim=""

# ---- the program and its desktop integration ----------------------------------
if [ "$gui" = ON ]; then
  id=org.sonalis.Sonalis
  expect bin/sonalis share/man/man1/sonalis.1.gz "share/applications/$id.desktop" \
    "share/metainfo/$id.metainfo.xml" "share/mime/packages/$id.xml" "share/icons/hicolor/scalable/apps/$id.svg"
  desktop="$usr/share/applications/$id.desktop"
  for size in 16 22 24 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -e "$png" ] || fail "no ${size}x${size} icon"
    # Width and height of a PNG are the big-endian words at bytes 16 and 20.
    [ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ')" = " $size $size" ] ||
      fail "the ${size}x${size} icon has another size"
  done
  grep -qx "Exec=sonalis %f" "$desktop" || fail "the desktop entry does not start sonalis"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
  grep -qx "MimeType=application/x-sonalis-settings;" "$desktop" || fail "the desktop entry opens no settings files"

  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/sonalis" --version)" = "sonalis $version" ] ||
    fail "sonalis --version does not print sonalis $version"
  run "$usr/bin/sonalis" --help
  printed "^Usage: sonalis" || fail "sonalis --help prints no usage"
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$root/config" \
    "$usr/bin/sonalis" --simulate --screenshot "$root/shots" "$root/fresh.eqs" > "$root/shots.out" 2> "$root/shots.err" ||
    fail "sonalis --simulate --screenshot failed: $(cat "$root/shots.err")"
  [ "$(find "$root/shots" -name 'tab*.png' | wc -l)" -eq 6 ] && [ -s "$root/shots/plot.png" ] ||
    fail "sonalis --screenshot did not write every tab and the plot"
fi

# ---- validation with the Debian tools -------------------------------------------
if [ "$lint" = 1 ]; then
  for p in sonalis sonalis-cli sonalis-sim; do
    [ -e "$usr/share/man/man1/$p.1.gz" ] || continue
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$p.1.gz" 2>&1 > /dev/null)"
    [ -z "$warnings" ] || fail "manual page of $p: $warnings"
  done
  if [ "$gui" = ON ]; then
    desktop-file-validate "$desktop" || fail "desktop entry"
    appstreamcli validate --no-net --explain "$usr/share/metainfo/$id.metainfo.xml" || fail "AppStream metadata"
    # The MIME entry as the system builds its database from it.
    mkdir -p "$root/mime/packages"
    cp "$usr/share/mime/packages/$id.xml" "$root/mime/packages/"
    update-mime-database "$root/mime" > "$root/mime.log" 2>&1 || fail "MIME entry: $(cat "$root/mime.log")"
    grep -qx "application/x-sonalis-settings:\*.eqs" "$root/mime/globs" || fail "the MIME entry does not claim *.eqs"
  fi
fi
echo "install-check: ${deb:-cmake --install} of Sonalis $version: programs run from the installed tree$([ "$lint" = 1 ] && echo ', files validate')"
