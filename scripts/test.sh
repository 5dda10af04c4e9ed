#!/usr/bin/env bash
# Builds everything and runs every suite; exits non-zero on the first failure.
#   scripts/test.sh            all stages
#   scripts/test.sh plain asan only the stages named
# JOBS sets the build and test parallelism (default: every core).
# Stages: plain (warnings as errors), asan (AddressSanitizer and UndefinedBehaviorSanitizer
# over the whole suite, exhaustive tests left out), tsan (ThreadSanitizer over the concurrency tests), fuzz (every
# fuzz target for a fixed number of inputs, scripts/fuzz.sh), valgrind (memcheck over the
# decoding and codec tests, timing and exhaustive tests left out; any error or definite leak fails),
# windows (both widths: windows32, the 32-bit vavezova.dll cross-built with mingw-w64, its
# dependencies built once into build-windows/deps, its suites and package test under wine;
# windows64, the same for 64-bit in build-windows64/ under wine64), contract (the library
# built against tests/contract/host, a host library written from the contract alone, and
# its contract test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

jobs=${JOBS:-$(nproc)}
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(plain asan tsan fuzz valgrind windows contract)

configure() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DVAVEZOVA_WERROR=ON "$@" >"$dir/configure.log" 2>&1 \
    || { cat "$dir/configure.log"; return 1; }
}

configure_and_build() {
  configure "$@"
  cmake --build "$1" -j"$jobs"
}

run_ctest() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600 "$@"
}

# Each test under valgrind memcheck; on failure, the memcheck logs that report errors.
# nouserintercepts leaves a test's own allocation hooks in place (valgrind still sees
# the C library's allocator under them).
run_memcheck() {
  local dir=$1; shift
  rm -f "$dir"/Testing/Temporary/MemoryChecker.*.log
  run_ctest "$dir" -T memcheck "$@" \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite MemoryCheckCommandOptions="--error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite --num-callers=30 --soname-synonyms=somalloc=nouserintercepts" \
    || { grep -l -E 'ERROR SUMMARY: [1-9]' "$dir"/Testing/Temporary/MemoryChecker.*.log | xargs -r cat; return 1; }
}

# A Windows stage, run_windows 32|64: cross tools, dependencies (kept while current), the
# plain build's libvavezova.so and tool (built, or brought up to date, alone when the plain
# stage has not run), whose exports and output the DLL's must equal, and the suites in a
# wine session of their own. Each width has its own folder (build-windows, build-windows64).
run_windows() {
  local width=$1 top=build-windows arch=win32
  [ "$width" = 32 ] || { top=build-windows$width; arch=win64; }
  scripts/bootstrap.sh windows
  JOBS=$jobs scripts/windows-deps.sh "$width" "$top/deps"
  echo "windows$width: build/libvavezova.so and the tool, for the export and output comparisons"
  [ -f build/CMakeCache.txt ] || configure build
  cmake --build build -j"$jobs" --target vavezova vavezova_cli
  configure_and_build "$top/build" -C "$top/deps/windows-deps.cmake" \
    -DVAVEZOVA_LINUX_LIBRARY="$PWD/build/libvavezova.so"
  scripts/wine-session.sh start "$top/wine" "$arch"
  trap "scripts/wine-session.sh stop '$top/wine' $arch" EXIT
  eval "$(scripts/wine-session.sh env "$top/wine" "$arch")"
  if [ "$width" = 32 ]; then
    run_ctest "$top/build"
  else
    # The out-of-memory runs take a process's whole address space in 1 MB blocks, which a
    # 32-bit process's 2-4 GB bounds. A 64-bit one's 128 TB cannot be taken so (wine64 keeps
    # a byte for every page reserved: 32 GB of it), so the suite runs with its address space
    # made small instead, 6 GiB, of which wine64 itself takes about 0.5.
    (ulimit -v $((6 << 20)); run_ctest "$top/build")
  fi
  scripts/wine-session.sh stop "$top/wine" "$arch"
  trap - EXIT
}

# The contract stage: the host of its own installed into build-contract/host-prefix, the
# decode cases written by the stand-in's build (build/, brought up to date), and the
# library built against that host (VAVEZOVA_STANDIN_HOST=OFF) with its contract test.
run_contract() {
  local dir=build-contract
  cmake -S tests/contract/host -B "$dir/host" -DCMAKE_INSTALL_PREFIX="$PWD/$dir/host-prefix" >/dev/null
  cmake --build "$dir/host" -j"$jobs"
  cmake --install "$dir/host" >/dev/null
  [ -f build/CMakeCache.txt ] || configure build
  cmake --build build -j"$jobs" --target contract_write_cases
  build/tests/contract/contract_write_cases "$dir/cases.txt" 2>/dev/null
  configure_and_build "$dir/core" -DVAVEZOVA_STANDIN_HOST=OFF -DCMAKE_PREFIX_PATH="$PWD/$dir/host-prefix" \
    -DVAVEZOVA_CONTRACT_CASES="$PWD/$dir/cases.txt"
  grep 'Host libraries of its own' "$dir/core/configure.log"
  run_ctest "$dir/core"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for stage in "${stages[@]}"; do
  echo "== stage: $stage"
  started=$SECONDS
  case $stage in
    plain) configure_and_build build
           run_ctest build ;;
    asan)  configure_and_build build-asan -DVAVEZOVA_SANITIZE=address,undefined -DVAVEZOVA_BENCH=OFF
           run_ctest build-asan -LE exhaustive ;;
    tsan)  configure_and_build build-tsan -DVAVEZOVA_SANITIZE=thread -DVAVEZOVA_BENCH=OFF
           run_ctest build-tsan -L tsan ;;
    fuzz)  scripts/fuzz.sh ;;
    valgrind) configure_and_build build
           run_memcheck build -L 'decode|codec' -LE 'timing|exhaustive' ;;
    windows) run_windows 32; run_windows 64 ;;
    windows32) run_windows 32 ;;
    windows64) run_windows 64 ;;
    contract) run_contract ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
  esac
  echo "== stage: $stage done in $((SECONDS - started)) s"
done
