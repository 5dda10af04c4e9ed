#!/usr/bin/env bash
# Fails when two paths differ only in letter case: on Windows' and macOS's default file
# systems only one of them would survive an unpacking or a clone.
#   check-case-collisions.sh FOLDER   the files and folders under FOLDER
#   check-case-collisions.sh --git    the files of the repository that holds this script
set -euo pipefail
if [ "${1:-}" = --git ]; then
  cd "$(dirname "$0")/.."
  paths=$(git ls-files)
  # A folder collides as well as a file: add each file's folders.
  paths=$(printf '%s\n' "$paths" | awk -F/ '{ p = $1; print p; for (i = 2; i <= NF; i++) { p = p "/" $i; print p } }')
else
  [ -d "${1:-}" ] || { echo "usage: $0 FOLDER | --git" >&2; exit 2; }
  paths=$(cd "$1" && find . -mindepth 1 | sed 's#^\./##')
fi
collisions=$(printf '%s\n' "$paths" | sort -u | awk '{ key = tolower($0); if (key in seen) print seen[key] "  " $0; else seen[key] = $0 }')
if [ -n "$collisions" ]; then
  echo "paths that differ only in letter case:" >&2
  printf '%s\n' "$collisions" | sed 's/^/  /' >&2
  exit 1
fi
echo "no two of $(printf '%s\n' "$paths" | sort -u | wc -l) paths differ only in letter case"
