#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and fuzzes each for
# SECONDS (default 30), starting from the corpus kept in fuzz/corpus/. New
# inputs go to build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   targets: prefs settings script announcement remote_config
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(prefs settings script announcement remote_config)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DPONDRA_FUZZ=ON -DPONDRA_TESTS=OFF -DPONDRA_BENCH=OFF -DPONDRA_PCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/fuzz_$t.log"
  if ./build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$t"- \
      "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: ${runs:-?} executions in ${seconds} s, no crash"
  else
    status=1
    echo "fuzz $t: FAILED (see $log and build-fuzz/artifacts/)" >&2
    grep -m5 -E 'ERROR|runtime error|fuzz check failed|terminate' "$log" >&2 || true
  fi
done
exit $status
