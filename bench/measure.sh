#!/usr/bin/env bash
# Measures what a player feels, through the pondra program itself, and prints
# one table: start to the first title frame in a window, CPU per frame in a
# window (matching scene; SDL's software renderer, its default driver and
# its OpenGL driver asked for by name),
# headless autoplay speed, peak memory (headless 600 s autoplay and the
# windowed matching scene) and the tween engine's micro figures. Every figure
# is the median of RUNS runs (5 unless set).
#
#   bench/measure.sh                 build Release in build/ and measure
#   RUNS=7 bench/measure.sh          more runs
#   PONDRA_PROGRAM=FILE bench/measure.sh   measure another build of the program
#                                    (the tween figures still come from build/)
#   bench/measure.sh --screens DIR [PROGRAM]
#                                    headless screenshots (title at 2.5 s,
#                                    matching at 9 s, three devices) into DIR
#   bench/measure.sh --window-shots DIR [PROGRAM]
#                                    captures the window (title at 3 s, matching
#                                    at 9 s, seed 3) with both drivers into DIR
#   bench/measure.sh --compare A B   compare two such directories pixel by pixel
#
# Windows open on a private Xvfb display. A preloaded probe
# (bench/probe/present_probe.c) stamps each presented frame with the wall
# clock and the CPU time of the main thread and of the whole process; the
# program's trace says which frame first showed the title. Needs Xvfb and GNU
# time, which it installs when missing (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-5}
build=$root/build
program=${PONDRA_PROGRAM:-$build/pondra}
work=$(mktemp -d /tmp/pondra-measure.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

need_packages() {
  local missing=()
  command -v Xvfb >/dev/null || missing+=(xvfb)
  [ -x /usr/bin/time ] || missing+=(time)
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build_all() {
  cmake --preset default >/dev/null
  cmake --build --preset default --target pondra tween_bench pondra_png_diff >/dev/null
  cc -O2 -Wall -shared -fPIC -o "$build/bench/present_probe.so" bench/probe/present_probe.c -ldl
}

start_xvfb() {
  local d
  for d in $(seq 90 130); do
    [ -e "/tmp/.X$d-lock" ] && continue
    Xvfb ":$d" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 0.5
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$d"
      return
    fi
  done
  echo "measure: no Xvfb display could be started" >&2
  exit 1
}

median() { sort -g | awk '{a[NR]=$1} END{if (NR==0) print "nan"; else if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# windowed NAME SECONDS SCENE DRIVER: one windowed run; leaves the probe's
# frames in $work/NAME.frames, the trace in $work/NAME.trace and the peak
# resident memory (KiB) in $work/NAME.rss. t0 (ns) in $work/NAME.t0.
windowed() {
  local name=$1 seconds=$2 scene=$3 driver=$4
  local data=$work/data-$name
  rm -rf "$data"
  local -a env=(PONDRA_PROBE_OUT="$work/$name.frames" LD_PRELOAD="$build/bench/present_probe.so" SDL_AUDIODRIVER=dummy)
  [ "$driver" != default ] && env+=(SDL_RENDER_DRIVER="$driver")
  local -a args=(--data-dir "$data" --seconds "$seconds" --trace "$work/$name.trace")
  [ -n "$scene" ] && args+=(--start-scene "$scene")
  date +%s%N >"$work/$name.t0"
  env "${env[@]}" /usr/bin/time -f %M -o "$work/$name.rss" "$program" "${args[@]}" >/dev/null 2>&1
}

# Frame figures of a windowed run, skipping its first SKIP seconds: median and
# 99th percentile of the main thread's CPU per frame, the process's CPU per
# frame, and frames per second (all ms except fps).
frame_figures() {
  local deltas=$work/deltas
  awk -v skip="$2" 'NR==1{w0=$2} NR>1 && ($2-w0)/1e9 >= skip {print ($3-t)/1e6, ($4-p)/1e6, $2} {t=$3; p=$4}' "$1" >"$deltas"
  local n cpu p99 proc fps
  n=$(wc -l <"$deltas")
  cpu=$(cut -d' ' -f1 "$deltas" | median)
  p99=$(cut -d' ' -f1 "$deltas" | sort -g | awk -v n="$n" 'NR==int(n*0.99+0.999){print}')
  proc=$(cut -d' ' -f2 "$deltas" | median)
  fps=$(cut -d' ' -f3 "$deltas" | sort -g | awk -v n="$n" 'NR==1{a=$1} END{printf "%.1f", (n-1)/(($1-a)/1e9)}')
  printf '%.2f %.2f %.2f %s\n' "$cpu" "$p99" "$proc" "$fps"
}

measure_window() {
  local driver=$1 label=$2
  local i cpu=() p99=() proc=() fps=() rss=()
  for i in $(seq "$runs"); do
    windowed "match-$driver-$i" 10 Matching "$driver"
    read -r a b c d < <(frame_figures "$work/match-$driver-$i.frames" 3)
    cpu+=("$a"); p99+=("$b"); proc+=("$c"); fps+=("$d")
    rss+=("$(tail -1 "$work/match-$driver-$i.rss")")
  done
  printf '%s\n' "${cpu[@]}" | median >"$work/$driver.cpu"
  printf '%s\n' "${p99[@]}" | median >"$work/$driver.p99"
  printf '%s\n' "${proc[@]}" | median >"$work/$driver.proc"
  printf '%s\n' "${fps[@]}" | median >"$work/$driver.fps"
  printf '%s\n' "${rss[@]}" | median >"$work/$driver.rss"
  echo "  $label: runs cpu/frame ms ${cpu[*]}; p99 ${p99[*]}" >&2
}

measure_start() {
  local driver=$1 i ms=()
  for i in $(seq "$runs"); do
    windowed "start-$driver-$i" 1 "" "$driver"
    local frame
    frame=$(grep '"name":"Title","op":"loaded"' "$work/start-$driver-$i.trace" | head -1 | sed 's/.*"f":\([0-9]*\).*/\1/')
    [ "$frame" -lt 1 ] && frame=1  # loaded before the first frame: the first frame shows it
    ms+=("$(awk -v f="$frame" -v t0="$(cat "$work/start-$driver-$i.t0")" '$1==f{printf "%.1f\n", ($2-t0)/1e6}' "$work/start-$driver-$i.frames")")
  done
  printf '%s\n' "${ms[@]}" | median >"$work/start-$driver"
  echo "  start ($driver): runs ms ${ms[*]}" >&2
}

measure_headless() {
  local i speed=() rss=()
  for i in $(seq "$runs"); do
    local data=$work/data-headless-$i
    rm -rf "$data"
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/headless-$i.rss" "$program" --headless --autoplay --seconds 600 --data-dir "$data" >/dev/null 2>&1
    t1=$(date +%s%N)
    speed+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.0f\n", 600/((b-a)/1e9)}')")
    rss+=("$(tail -1 "$work/headless-$i.rss")")
  done
  printf '%s\n' "${speed[@]}" | median >"$work/headless.speed"
  printf '%s\n' "${rss[@]}" | median >"$work/headless.rss"
  echo "  headless: runs speed ${speed[*]}; peak KiB ${rss[*]}" >&2
}

measure_tweens() {
  "$build/bench/tween_bench" --benchmark_filter='BM_TweenFrame/linked:0' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/tween.csv" || true
  for e in 1 4; do
    # The median row's ns_per_tween column, found by its header.
    awk -F, -v want="BM_TweenFrame/linked:0/eases:${e}_median" '
      {gsub(/"/, "")}
      NR==1{for(i=1;i<=NF;i++) if($i=="ns_per_tween") col=i; next}
      $1==want{printf "%.1f\n", $col * 1e9}' "$work/tween.csv" >"$work/tween.$e"  # the counter is in seconds
  done
}

screens() {
  local dir=$1 program=${2:-$build/pondra}
  mkdir -p "$dir"
  local device scene at
  for device in android-phone android-tablet iphone; do
    for scene in Title Matching; do
      at=2.5
      [ "$scene" = Matching ] && at=9
      rm -rf "$work/data-shot"
      "$program" --headless --device "$device" --start-scene "$scene" --data-dir "$work/data-shot" \
        --screenshot "$dir/$device-$scene.png" --at "$at" --seconds "$at" >/dev/null 2>&1
    done
  done
  echo "screenshots in $dir"
}

# Captures the program's window, as the X server shows it, at game second AT.
window_shot() {
  local program=$1 driver=$2 scene=$3 at=$4 out=$5
  rm -rf "$work/data-wshot"
  local -a env=(SDL_AUDIODRIVER=dummy)
  [ "$driver" != default ] && env+=(SDL_RENDER_DRIVER="$driver")
  env "${env[@]}" "$program" --data-dir "$work/data-wshot" --seed 3 --start-scene "$scene" --seconds $((at + 3)) >/dev/null 2>&1 &
  local pid=$!
  sleep "$at"
  local geometry
  geometry=$(xwininfo -name Pondra | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{printf "%dx%d+%d+%d", w, h, x, y}')
  xwd -root -silent | convert xwd:- -crop "$geometry" +repage "$out"
  wait "$pid" || true
}

window_shots() {
  local dir=$1 program=${2:-$build/pondra}
  command -v xwd >/dev/null && command -v convert >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends x11-apps imagemagick x11-utils >/dev/null
  mkdir -p "$dir"
  start_xvfb
  local driver
  for driver in software default; do
    window_shot "$program" "$driver" Title 3 "$dir/window-$driver-Title.png"
    window_shot "$program" "$driver" Matching 9 "$dir/window-$driver-Matching.png"
  done
  echo "window pictures in $dir"
}

compare() {
  local a=$1 b=$2 f status=0
  for f in "$a"/*.png; do
    local n
    n=$(basename "$f")
    printf '%-28s ' "$n"
    "$build/bench/pondra_png_diff" "$f" "$b/$n" "$work/diff-$n" --tolerance "${TOLERANCE:-8}" || status=1
  done
  return $status
}

need_packages
build_all
if [ "${1:-}" = "--compare" ]; then
  compare "$2" "$3"
  exit $?
fi
if [ "${1:-}" = "--screens" ]; then
  screens "$2" "${3:-}"
  exit 0
fi
if [ "${1:-}" = "--window-shots" ]; then
  window_shots "$2" "${3:-}"
  exit 0
fi

start_xvfb
echo "measuring, $runs runs each (commit $(git rev-parse --short HEAD)$(git diff --quiet || echo ', with changes'))" >&2
measure_start default
measure_start software
measure_window software "window, software renderer"
measure_window default "window, default driver"
measure_window opengl "window, OpenGL driver"
measure_headless
measure_tweens

kib_to_mib() { awk '{printf "%.1f", $1/1024}' "$1"; }
printf '\n| Figure | Median of %s runs |\n|---|---|\n' "$runs"
printf '| CPU per frame in a window, matching scene, SDL software renderer (main thread; median, p99) | %s ms, p99 %s ms (process %s ms, %s fps) |\n' \
  "$(cat "$work/software.cpu")" "$(cat "$work/software.p99")" "$(cat "$work/software.proc")" "$(cat "$work/software.fps")"
printf '| the same with SDL'"'"'s default driver (main thread; process, all threads) | %s ms, p99 %s ms (process %s ms, %s fps) |\n' \
  "$(cat "$work/default.cpu")" "$(cat "$work/default.p99")" "$(cat "$work/default.proc")" "$(cat "$work/default.fps")"
printf '| the same with SDL'"'"'s OpenGL driver, asked for (main thread; process, all threads) | %s ms, p99 %s ms (process %s ms, %s fps) |\n' \
  "$(cat "$work/opengl.cpu")" "$(cat "$work/opengl.p99")" "$(cat "$work/opengl.proc")" "$(cat "$work/opengl.fps")"
printf '| process start to the first title frame on screen, windowed (default driver; software) | %s ms; %s ms |\n' \
  "$(cat "$work/start-default")" "$(cat "$work/start-software")"
printf '| headless autoplay, game seconds per wall second | %sx |\n' "$(cat "$work/headless.speed")"
printf '| peak memory, headless 600 s autoplay | %s MiB |\n' "$(kib_to_mib "$work/headless.rss")"
printf '| peak memory, windowed, matching scene (software; default driver; OpenGL) | %s MiB; %s MiB; %s MiB |\n' \
  "$(kib_to_mib "$work/software.rss")" "$(kib_to_mib "$work/default.rss")" "$(kib_to_mib "$work/opengl.rss")"
printf '| tween engine, four eases interleaved (one ease) | %s ns (%s ns) per running tween |\n' \
  "$(cat "$work/tween.4")" "$(cat "$work/tween.1")"
