#!/usr/bin/env bash
# Builds the library and runs the example host: it starts a loopback service of its own,
# sends one SOAP request through a QVHttpRequestManager and prints what onResponse got.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
mkdir -p build-demo
cmake -S . -B build-demo -DVAVEZOVA_TESTS=OFF -DVAVEZOVA_BENCH=OFF >build-demo/configure.log 2>&1 \
  || { cat build-demo/configure.log; exit 1; }
cmake --build build-demo -j"$(nproc)" --target request_host >/dev/null
build-demo/examples/request_host/request_host
