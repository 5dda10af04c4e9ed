#!/usr/bin/env bash
# Checks that a shared library exports exactly the given classes and C functions: every
# symbol it exports is a member, virtual table or type information of one of the classes,
# or a function named in C_NAMES (one a line, # for comments); every class exports
# something and every C function is exported under its plain name.
#   check-exports.sh [--c-names C_NAMES] LIBRARY.so VERSION_NODE CLASS...     every symbol also in VERSION_NODE
#   check-exports.sh [--c-names C_NAMES] LIBRARY.dll LINUX_LIBRARY.so CLASS...
# For a DLL (its export table, through mingw-w64's objdump, which reads both widths) the exported set must also be
# the Linux library's, when that is given (a path that does not exist skips this part),
# but for the "typeinfo name" objects, which mingw-w64 does not export.
set -euo pipefail
c_names=()
if [ "$1" = --c-names ]; then
  mapfile -t c_names < <(grep -v '^#' "$2")
  shift 2
fi
library=$1 second=$2
shift 2
classes=("$@")

elf_symbols() {  # LIBRARY: its defined dynamic symbols, demangled, version node kept
  nm -D --defined-only -C "$1" | cut -d' ' -f3- | grep -vx "$node"
}
dll_symbols() {  # DLL: the names of its export table, demangled
  x86_64-w64-mingw32-objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d \
    | awk 'NF { print $NF }' | c++filt
}

status=0
fail() { echo "check-exports: $*" >&2; status=1; }

case $library in
  *.dll)
    symbols=$(dll_symbols "$library")
    if [ -e "$second" ]; then
      node=$(nm -D --defined-only "$second" | awk '$2 == "A" && node == "" { node = $3 } END { print node }')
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
  for function in "${c_names[@]}"; do
    [ "$name" != "$function" ] || owned=$function
  done
  [ -n "$owned" ] || fail "exported but not a public class's or C function: $name"
done <<<"$symbols"
for class in "${classes[@]}"; do
  grep -q -e "^$class::" <<<"$symbols" || fail "class $class exports nothing"
done
for function in "${c_names[@]}"; do
  grep -qx -e "$function" <<<"$symbols" || fail "C function $function is not exported under its plain name"
done
[ $status -ne 0 ] || echo "check-exports: $(wc -l <<<"$symbols") symbols, all of ${classes[*]} and ${#c_names[@]} C functions"
exit $status
