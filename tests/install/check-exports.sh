#!/usr/bin/env bash
# Checks that a shared library exports exactly the given classes: every symbol it exports
# is a member, virtual table or type information of one of them, and every class exports
# something.
#   check-exports.sh LIBRARY.so VERSION_NODE CLASS...     every symbol also in VERSION_NODE
#   check-exports.sh LIBRARY.dll LINUX_LIBRARY.so CLASS...
# For a DLL (its export table, through mingw-w64's objdump) the exported set must also be
# the Linux library's, when that is given (a path that does not exist skips this part),
# but for the "typeinfo name" objects, which mingw-w64 does not export.
set -euo pipefail
library=$1 second=$2
shift 2
classes=("$@")

elf_symbols() {  # LIBRARY: its defined dynamic symbols, demangled, version node kept
  nm -D --defined-only -C "$1" | cut -d' ' -f3- | grep -vx "$node"
}
dll_symbols() {  # DLL: the names of its export table, demangled
  i686-w64-mingw32-objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d \
    | awk 'NF { print $NF }' | c++filt
}

status=0
fail() { echo "check-exports: $*" >&2; status=1; }

case $library in
  *.dll)
    symbols=$(dll_symbols "$library")
    if [ -e "$second" ]; then
      node=$(nm -D --defined-only "$second" | awk '$2 == "A" { print $3; exit }')
      linux=$(elf_symbols "$second" | sed "s/@@$node\$//" | grep -v '^typeinfo name for ' | sort)
      diff <(echo "$linux") <(sort <<<"$symbols") >&2 \
        || fail "the DLL's exports (>) differ from $second's (<)"
    fi ;;
  *)
    node=$second
    symbols=$(elf_symbols "$library")
    while IFS= read -r symbol; do
      [ "${symbol%@@"$node"}" != "$symbol" ] || fail "not in version node $node: $symbol"
    done <<<"$symbols"
    symbols=$(sed "s/@@$node\$//" <<<"$symbols") ;;
esac

while IFS= read -r name; do
  owned=
  for class in "${classes[@]}"; do
    case $name in
      "$class::"*|"vtable for $class"|"typeinfo for $class"|"typeinfo name for $class") owned=$class ;;
    esac
  done
  [ -n "$owned" ] || fail "exported but not a public class's: $name"
done <<<"$symbols"
for class in "${classes[@]}"; do
  grep -q -e "^$class::" <<<"$symbols" || fail "class $class exports nothing"
done
[ $status -ne 0 ] || echo "check-exports: $(wc -l <<<"$symbols") symbols, all of ${classes[*]}"
exit $status
