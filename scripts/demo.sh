#!/usr/bin/env bash
# The first thing to try: installs what the build needs, builds the library and the
# `vavezova` tool, and decodes a bundled example SOAP response into its object tree.
#   scripts/demo.sh            the example catalogue response
#   scripts/demo.sh --json     the same tree as JSON
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

build=build-demo
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DVAVEZOVA_TESTS=OFF -DVAVEZOVA_BENCH=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" -j"$(nproc)" --target vavezova_cli >"$build/build.log" 2>&1 \
  || { cat "$build/build.log"; exit 1; }

response=examples/responses/library-catalog.xml
command=(vavezova decode "$@" "$response")
echo "\$ ${command[*]}"
"$build/tools/"${command[0]} "${command[@]:1}"
