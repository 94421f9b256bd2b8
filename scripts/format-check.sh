#!/usr/bin/env bash
# Fails when a C++ source differs from the project's .clang-format (the clang-format of
# Debian 12). Files listed in scripts/format-exempt.txt predate the check and are skipped
# until they are formatted (then drop them from the list); every other file is checked.
# `scripts/format-check.sh --fix` formats the checked files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ "${1:-}" = --fix ]; then mode=(-i); fi
find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort |
  grep -vxF -f <(grep -v '^#' scripts/format-exempt.txt) |
  tr '\n' '\0' | xargs -0 clang-format "${mode[@]}"
