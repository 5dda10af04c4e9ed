#!/usr/bin/env bash
# The first thing to try: installs what the build needs, builds the library and the
# `vavezova` tool, and decodes a bundled example SOAP response into its object tree.
#   scripts/demo.sh            the example catalogue response
#   scripts/demo.sh --json     the same tree as JSON
# The tree goes to standard output; the demo's own lines (progress, notes) to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

say() { echo "demo: $*" >&2; }

build=build-demo
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  say "configuring $build/ (log: $build/configure.log)"
  cmake -S . -B "$build" -DVAVEZOVA_TESTS=OFF -DVAVEZOVA_BENCH=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
fi
# A line per file compiled; nothing to compile when the tool is up to date.
say "building the library and the tool in $build/ (about 30 s the first time; log: $build/build.log)"
cmake --build "$build" -j"$(nproc)" --target vavezova_cli 2>&1 | tee "$build/build.log" \
  | awk '/^\[ *[0-9]+%\] (Building|Linking)/ { print "  " $0; fflush() }' >&2 \
  || { cat "$build/build.log"; exit 1; }

response=examples/responses/library-catalog.xml
command=("$build/tools/vavezova" decode "$@" "$response")
echo "\$ ${command[*]}" >&2
"${command[@]}"
say "sales_model_2024, core_data and price_lists are what the payload calls \"Sales Model 2024\","
say "\"Core Data\" and \"Price Lists\": the library gives library names as their file-system names"
say "(a value under ZRM_QV_LibName, the children of a tree named \"Library Model\", the names in ZRM_QV_LibList)."
case " $* " in
  *" --json "*) ;;
  *) say "the same tree as JSON: scripts/demo.sh --json, or $build/tools/vavezova decode --json FILE" ;;
esac
