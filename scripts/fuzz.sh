#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/) and runs them; exits non-zero when any target finds a crash, a leak, a hang
# or an out-of-memory.
#   scripts/fuzz.sh                          every target for its fixed CI input count
#   scripts/fuzz.sh --time 600 [TARGET...]   each target (default: all) for 600 seconds
#   scripts/fuzz.sh --runs 100000 [TARGET...] each target for 100000 inputs
# Options: --seed N (default 1), --parallel N (targets run at once, and build jobs;
# default nproc); anything after -- goes to every fuzzer (e.g. -- -max_len=65536).
# Targets: soap_plain soap_compressed data_plain data_compressed base64 zip differential.
# Seeds come from fuzz/corpus/TARGET/ (for differential: every corpus, each input behind
# the byte that picks its entry, written to build-fuzz/seeds/differential/); inputs that
# reach new code collect in build-fuzz/corpus/TARGET/ and seed later runs. A finding
# leaves its reproducer in build-fuzz/artifacts/ and the log in build-fuzz/logs/; every
# run adds a line to build-fuzz/history.tsv (date, target, inputs run, seconds, result).
set -euo pipefail
cd "$(dirname "$0")/.."

# Inputs per target in CI: about a minute each with two targets at once on two cores.
declare -A ci_runs=(
  [soap_plain]=150000 [soap_compressed]=150000 [data_plain]=180000
  [data_compressed]=300000 [base64]=1300000 [zip]=1600000 [differential]=100000
)
all_targets=(soap_plain soap_compressed data_plain data_compressed base64 zip differential)

mode=ci amount=0 seed=1 parallel=$(nproc) targets=() extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --time) mode=time amount=$2; shift 2 ;;
    --runs) mode=runs amount=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) [ -n "${ci_runs[$1]+x}" ] || { echo "fuzz.sh: unknown target $1" >&2; exit 2; }
       targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build=build-fuzz
mkdir -p $build/artifacts $build/logs
CC=clang CXX=clang++ cmake -S . -B $build -DVAVEZOVA_FUZZ=ON -DVAVEZOVA_WERROR=ON \
  -DVAVEZOVA_TESTS=OFF -DVAVEZOVA_BENCH=OFF >$build/logs/configure.log 2>&1 \
  || { cat $build/logs/configure.log; exit 1; }
cmake --build $build --target fuzzers -j"$parallel"

# The differential target's seeds: every corpus, each input behind the byte that picks the
# entry it was written for (fuzz/FuzzEntries.cpp).
make_differential_seeds() {
  local seeds=$build/seeds/differential pair file
  rm -rf $seeds
  mkdir -p $seeds
  for pair in 0:soap_plain 1:soap_compressed 2:data_plain 3:data_compressed 3:zip 7:base64; do
    for file in fuzz/corpus/${pair#*:}/*; do
      { printf %s "${pair%%:*}"; cat "$file"; } >"$seeds/${pair#*:}-${file##*/}"
    done
  done
}

seeds_of() {
  if [ "$1" = differential ]; then echo $build/seeds/differential; else echo fuzz/corpus/$1; fi
}

# Runs one target; its log ends with libFuzzer's final statistics.
run_target() {
  local t=$1 limit
  case $mode in
    ci) limit=-runs=${ci_runs[$t]} ;;
    runs) limit=-runs=$amount ;;
    time) limit=-max_total_time=$amount ;;
  esac
  mkdir -p $build/corpus/$t
  local start=$SECONDS status=ok
  $build/fuzz/fuzz_$t $build/corpus/$t "$(seeds_of $t)" "$limit" -seed="$seed" \
    -dict=$build/fuzz/$t.dict -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -artifact_prefix=$build/artifacts/$t- -print_final_stats=1 "${extra[@]}" \
    >$build/logs/$t.log 2>&1 || status=FAILED
  local inputs
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' $build/logs/$t.log)
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$t" "${inputs:-?}" \
    $((SECONDS - start)) $status >>$build/history.tsv
  echo "fuzz: $t: ${inputs:-?} inputs in $((SECONDS - start)) s: $status"
  [ $status = ok ] || { tail -n 60 $build/logs/$t.log; return 1; }
}

make_differential_seeds
failed=0 running=0
for t in "${targets[@]}"; do
  if [ $running -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
