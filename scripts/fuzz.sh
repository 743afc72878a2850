#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and fuzzes each for
# SECONDS (default 30), starting from the corpus kept in fuzz/corpus/. New
# inputs go to build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   targets: prefs settings script announcement announcement_label remote_config
# PONDRA_FUZZ_JOBS sets the build's parallel jobs (4 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(prefs settings script announcement announcement_label remote_config)

# The largest input each target is given. libFuzzer's own default is the
# largest seed, too short for what the readers must survive: deep nesting,
# captions of thousands of lines, long keys. Each limit reaches past the
# reader's own: prefs.json is read up to 64 KiB in its target, a remote
# reply up to 256 KiB, a label is cut at 64 lines and 4096 characters (12
# KiB of Japanese); settings and scripts have no limit of their own below
# the 1 MiB settings file, and 128 KiB holds any nesting or line count worth
# trying.
declare -A max_len=(
  [prefs]=$((80 << 10))
  [settings]=$((128 << 10))
  [script]=$((128 << 10))
  [announcement]=$((64 << 10))
  [announcement_label]=$((32 << 10))
  [remote_config]=$((288 << 10))
)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DPONDRA_FUZZ=ON -DPONDRA_TESTS=OFF -DPONDRA_BENCH=OFF -DPONDRA_PCH=OFF >/dev/null
cmake --build build-fuzz -j "${PONDRA_FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  [[ -n "${max_len[$t]:-}" ]] || { echo "fuzz: unknown target $t" >&2; exit 2; }
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/fuzz_$t.log"
  if ./build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -print_final_stats=1 \
      -artifact_prefix=build-fuzz/artifacts/"$t"- "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz $t: ${runs:-?} executions in ${seconds} s (${speed:-?}/s, inputs up to ${max_len[$t]} bytes), no crash"
  else
    status=1
    echo "fuzz $t: FAILED (see $log and build-fuzz/artifacts/)" >&2
    grep -m5 -E 'ERROR|runtime error|fuzz check failed|terminate' "$log" >&2 || true
  fi
done
exit $status
