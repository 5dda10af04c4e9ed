#!/usr/bin/env bash
# Checks that a shared library exports exactly the given classes: every dynamic symbol it
# defines is a member, virtual table or type information of one of them, in the library's
# version node, and every class exports something.
#   check-exports.sh LIBRARY VERSION_NODE CLASS...
set -euo pipefail
library=$1 node=$2
shift 2
classes=("$@")

symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3- | grep -vx "$node")
status=0
while IFS= read -r symbol; do
  name=${symbol%@@"$node"}
  if [ "$name" = "$symbol" ]; then
    echo "check-exports: not in version node $node: $symbol" >&2
    status=1
  fi
  owned=
  for class in "${classes[@]}"; do
    case $name in
      "$class::"*|"vtable for $class"|"typeinfo for $class"|"typeinfo name for $class") owned=$class ;;
    esac
  done
  if [ -z "$owned" ]; then
    echo "check-exports: exported but not a public class's: $name" >&2
    status=1
  fi
done <<<"$symbols"
for class in "${classes[@]}"; do
  if ! grep -q -e "^$class::" <<<"$symbols"; then
    echo "check-exports: class $class exports nothing" >&2
    status=1
  fi
done
[ $status -ne 0 ] || echo "check-exports: $(wc -l <<<"$symbols") symbols, all of ${classes[*]}"
exit $status
