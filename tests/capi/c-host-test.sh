#!/usr/bin/env bash
# Builds the C host (examples/c_host) as a plain C99 program, linked with the shared library
# and no C++ runtime on its command line, runs it against the loopback server, and checks
# that for every file the library's JSON, the JSON the host wrote by walking the tree, and
# the tool's `decode --json` are the same text. LIBRARY is the built shared library, or an
# installed prefix, whose pkg-config file then gives the flags (with the rpath the README
# adds).
#   c-host-test.sh SOURCE_DIR LIBRARY|PREFIX TOOL LOOPBACK_STATE WORK_DIR [SANITIZERS]
set -euo pipefail
source=$1 library=$2 tool=$3 state=$4 work=$5 sanitize=${6:-}

fail() { echo "c-host-test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
if [ -d "$library" ]; then
  read -ra flags < <(PKG_CONFIG_PATH=$library/lib/pkgconfig pkg-config --cflags --libs vavezova)
  flags+=("-Wl,-rpath,$library/lib")
else
  # shellcheck disable=SC2054  # the commas are the linker option's own
  flags=(-I"$source/include" -L"$(dirname "$library")" -lvavezova -Wl,-rpath,"$(dirname "$library")")
fi
gcc -std=c99 -pedantic-errors -Wall -Werror ${sanitize:+-fsanitize=$sanitize} \
  "$source/examples/c_host/c_host.c" -o "$work/c_host" "${flags[@]}" \
  || fail "the C host does not build"
if readelf -d "$work/c_host" | grep 'NEEDED.*libstdc++' >/dev/null; then
  fail "the C host itself needs the C++ runtime"
fi

files=("$source"/examples/responses/*.xml "$source"/examples/payloads/session.xml)
port=$(cat "$state/port")
"$work/c_host" "http://127.0.0.1:$port/c-host" "${files[@]}" >"$work/out.txt" \
  || fail "the C host failed (its output: $work/out.txt)"

for file in "${files[@]}"; do
  options=(--json)
  case $file in *.compressed.xml) options+=(--compressed) ;; esac
  case $file in */payloads/*) options+=(--payload) ;; esac
  "$tool" decode "${options[@]}" "$file" >"$work/tool.json"
  # The host's section for this file: the library's JSON up to "-- walk", then the walk.
  awk -v want="== $file" '$0 == want { on = 1; next } /^== / { on = 0 } on' "$work/out.txt" >"$work/section.txt"
  sed '/^-- walk$/,$d' "$work/section.txt" >"$work/library.json"
  sed '1,/^-- walk$/d' "$work/section.txt" >"$work/walk.json"
  [ -s "$work/library.json" ] || fail "no JSON for $file"
  diff "$work/tool.json" "$work/library.json" >&2 || fail "the library's JSON of $file (>) is not the tool's (<)"
  diff "$work/library.json" "$work/walk.json" >&2 || fail "the walked tree of $file (>) is not the library's JSON (<)"
done
echo "c-host-test: ${#files[@]} files, the same JSON three ways"
