#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, lints it, and runs
# the installed programs from the unpacked package.
#
#   package.sh BUILD_DIR [--system]
#
# --system also installs the package on this machine with apt, runs it from /usr
# and removes it again, checking that nothing of it stays behind (CI does this on
# its throw-away machine; it needs root and a machine without Sonalis installed).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
system=0
[ "${2:-}" = --system ] && system=1
fail() { echo "package: $*" >&2; exit 1; }

out="$build/package"
rm -rf "$out"
(cd "$build" && cpack -B "$PWD/package" > package.log 2>&1) || fail "cpack failed: $(cat "$build/package.log")"
deb="$(find "$out" -maxdepth 1 -name 'sonalis_*.deb' -print -quit)"
[ -n "$deb" ] || fail "cpack made no package"
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Depends

# Errors and warnings fail; the notice that lintian runs as root (CI does) is no finding.
lintian --fail-on error,warning "$deb" ||
  fail "lintian found faults in $deb"

./scripts/install-check.sh "$build" --lint --deb "$deb"

if [ "$system" = 1 ]; then
  if [ "$(dpkg-query -W -f='${Status}' sonalis 2>/dev/null || true)" = "install ok installed" ]; then
    fail "sonalis is installed on this machine already; not touching it"
  fi
  apt-get install -y -q --no-install-recommends "$(realpath "$deb")"
  # A failed check below must not leave the package on the machine.
  trap 'dpkg -r sonalis > /dev/null 2>&1 || true' EXIT
  files="$(dpkg -L sonalis)"
  [ "$(/usr/bin/sonalis-cli --version)" = "sonalis-cli $(dpkg-deb -f "$deb" Version)" ] ||
    fail "the installed sonalis-cli reports another version"
  tmp="$(mktemp -d)"
  /usr/bin/sonalis-cli new -o "$tmp/fresh.eqs"
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" /usr/bin/sonalis --simulate --screenshot "$tmp/shots" \
    "$tmp/fresh.eqs" > /dev/null || fail "the installed sonalis did not start with --simulate"
  xdg_type="$(grep -h '\*\.eqs' /usr/share/mime/globs2 | cut -d: -f2)"
  [ "$xdg_type" = application/x-sonalis-settings ] || fail "the system does not know .eqs files"
  dpkg -r sonalis
  trap - EXIT
  rm -rf "$tmp"
  while IFS= read -r f; do
    [ -f "$f" ] && fail "left behind after removal: $f"
  done <<< "$files"
  ! grep -q '\*\.eqs' /usr/share/mime/globs2 || fail ".eqs stays in the MIME database after removal"
  echo "package: installed, ran and removed cleanly"
fi
