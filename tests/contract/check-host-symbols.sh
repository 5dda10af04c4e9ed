#!/usr/bin/env bash
# Fails when the library asks a host for more than the contract: every undefined symbol of
# the library that names a host class must be listed in the contract file, or be the type
# information or a destructor of a host class. Also fails when the library loads the host
# stand-in.
#   check-host-symbols.sh <libvavezova.so> <contract-symbols.txt>
set -euo pipefail
library=$1
contract=$2
if ldd "$library" | grep 'libvavezova_host' >/dev/null; then
  echo "$library loads the host stand-in" >&2
  exit 1
fi
classes='QKObject|QKString|QKList|QKListOb|QKPosition|QKHashTable|QKHashTableStr|QKTreeNode|QKTreeNodeWrap|QKTableEx|QVTableEx|QKStatus|QKListString|DorvexUtil|VAZAVUtil'
undefined=$(nm -D --undefined-only -C "$library" | sed -E 's/^ *U //' | grep -E "(^|[^A-Za-z_])($classes)(::|[^A-Za-z_]|$)" || true)
[ -n "$undefined" ] || { echo "no host symbol is undefined in $library: not a library built against a host" >&2; exit 1; }
beyond=$(printf '%s\n' "$undefined" \
  | grep -Ev "^typeinfo for ($classes)$" \
  | grep -Ev "^($classes)::~($classes)\(\)$" \
  | grep -vxF -f <(grep -v '^#' "$contract") || true)
if [ -n "$beyond" ]; then
  echo "the library asks the host for more than the contract:" >&2
  printf '%s\n' "$beyond" | sed 's/^/  /' >&2
  exit 1
fi
echo "$(printf '%s\n' "$undefined" | wc -l) host symbols, all in the contract"
