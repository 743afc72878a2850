#!/usr/bin/env bash
# Measures the pondra program where its players are and prints one table,
# each figure as the median, minimum and maximum over PAIRS runs of this
# build and, alternated with it in the same run, of a second program
# (PONDRA_PROGRAM, the previous build; PONDRA_WEB_PROGRAM for the browser):
#
#   window    Xvfb with a 1080 x 1920 (portrait) display, the window at the
#             size the game opens on it; the matching and the driving scene
#             (--start-scene) and the driving scene under its chase camera
#             (a script taps the camera button at 1 s), SDL's default
#             renderer and OpenGL
#             (SDL_RENDER_DRIVER=opengl): whole-process CPU per frame
#             (user + system of a WINDOW_LONG s run minus a WINDOW_SHORT s
#             run, over the frames presented in the one minus the other),
#             frames presented per second, peak RSS of the WINDOW_LONG s run
#             and of a WINDOW_MEMORY s run (these run side by side, all
#             settings and both programs at once, in the first MEMORY_PAIRS
#             pairs)
#   headless  a HEADLESS_SECONDS s autoplay, fresh data folder each: game
#             seconds per wall second, wall and CPU (user + system) time,
#             peak RSS, and the fsync/fdatasync and rename calls made by
#             the main thread (strace -f, the main thread's tid only)
#   start     exec to the first title frame presented, windowed (default
#             renderer, 1080 x 1920 display), at a first launch (an empty
#             picture cache) and a later one (the cache the first filled)
#   browser   the game's page in headless Chromium at 390 x 844 CSS pixels,
#             pixel ratio 3 and 1 (web/test/measure.mjs): first title frame,
#             animation-frame interval median and 95th percentile over the
#             first round, WebAssembly memory after one loop and after
#             BROWSER_LOOPS (in the first MEMORY_PAIRS pairs), and the
#             bytes of every file the page loads as sent (Brotli or gzip)
#
#   bench/measure.sh [window] [headless] [start] [browser]
#                            the sections named (all four when none is);
#                            builds Release in build/ (and the browser build
#                            in build-web/ for the browser)
#   PONDRA_PROGRAM=FILE      the second program (e.g. main's build/pondra)
#   PONDRA_WEB_PROGRAM=DIR   the second browser build (a build-web folder)
#   PAIRS=5 MEMORY_PAIRS=5 WINDOW_LONG=60 WINDOW_SHORT=10 WINDOW_MEMORY=600
#   HEADLESS_SECONDS=600 BROWSER_LOOPS=5
#   WINDOW_SCENES="Matching Driving Chase" WINDOW_DRIVERS="default opengl"
#                            the defaults; WINDOW_MEMORY=0 or MEMORY_PAIRS=0
#                            skips the long memory runs
#   CPUS=4-7                 pins the measured programs (taskset -c)
#
# A run's seconds are the program's --seconds, game time, which falls behind
# the wall clock when frames come late (a window the machine cannot keep at
# 60 frames a second).
#
#   bench/measure.sh --screens DIR [PROGRAM]
#                            headless screenshots (title at 2.5 s, matching
#                            at 9 s, driving at 6 s, three devices) into DIR
#   bench/measure.sh --window-shots DIR [PROGRAM]
#                            captures the window (title at 3 s, matching at
#                            9 s, seed 3) with both drivers into DIR
#   bench/measure.sh --compare A B   compares two such folders pixel by pixel
#
# A preloaded probe (bench/probe/present_probe.c) stamps each presented frame
# with the wall clock and the CPU time of the process; the program's trace
# says which frame first showed the title. Installs Xvfb, GNU time, strace
# and the X utilities when missing (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build
pairs=${PAIRS:-5}
memory_pairs=${MEMORY_PAIRS:-$pairs}
window_long=${WINDOW_LONG:-60}
window_short=${WINDOW_SHORT:-10}
window_memory=${WINDOW_MEMORY:-600}
headless_seconds=${HEADLESS_SECONDS:-600}
browser_loops=${BROWSER_LOOPS:-5}
read -r -a window_scenes <<<"${WINDOW_SCENES:-Matching Driving Chase}"
read -r -a window_drivers <<<"${WINDOW_DRIVERS:-default opengl}"
work=$(mktemp -d /tmp/pondra-measure.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Switches the driving scene to the chase camera once its buttons are up.
chase_script=$work/chase.txt
printf 'wait 1\ntap-object CameraButton\n' >"$chase_script"

pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")

need_packages() {
  local missing=()
  command -v Xvfb >/dev/null || missing+=(xvfb)
  command -v xwininfo >/dev/null || missing+=(x11-utils)
  command -v strace >/dev/null || missing+=(strace)
  [ -x /usr/bin/time ] || missing+=(time)
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build_all() {
  cmake --preset default >/dev/null
  cmake --build --preset default --target pondra pondra_png_diff >/dev/null
  cc -O2 -Wall -shared -fPIC -o "$build/bench/present_probe.so" bench/probe/present_probe.c -ldl
}

# The display the players have: a phone's or a tablet's, upright.
start_xvfb() {
  local d
  for d in $(seq 90 130); do
    [ -e "/tmp/.X$d-lock" ] && continue
    Xvfb ":$d" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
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

# Values are kept one a line in $work/v/KEY.PROGRAM (PROGRAM a or b).
mkdir -p "$work/v"
record() { echo "$3" >>"$work/v/$1.$2"; }
stats() {  # median (min-max) of a value file, with the given printf format
  [ -s "$1" ] || { echo "-"; return; }
  sort -g "$1" | awk -v fmt="$2" '{a[NR]=$1} END{
    m = NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2
    printf fmt " (" fmt "-" fmt ", %d)", m, a[1], a[NR], NR}'
}

# The programs of a pair, in the order of that pair: this build first in odd
# pairs, the second program first in even ones (drift falls on both alike).
order() {
  if [ -z "$2" ]; then echo a
  elif [ $(($1 % 2)) -eq 1 ]; then echo a b
  else echo b a
  fi
}
program_of() { if [ "$1" = a ]; then echo "$build/pondra"; else echo "$PONDRA_PROGRAM"; fi; }

# windowed NAME PROGRAM SECONDS SCENE DRIVER: one windowed run, in the
# background when NAME ends in "&". Leaves the probe's frames in
# $work/NAME.frames (and .frames.size) and "wall user system peak_KiB" of GNU
# time in $work/NAME.time.
windowed() {
  local name=$1 program=$2 seconds=$3 scene=$4 driver=$5
  local data=$work/data-$name
  rm -rf "$data"
  local -a env=(PONDRA_PROBE_OUT="$work/$name.frames" LD_PRELOAD="$build/bench/present_probe.so" SDL_AUDIODRIVER=dummy
    PONDRA_CACHE_DIR="$work/picture-cache")
  [ "$driver" != default ] && env+=(SDL_RENDER_DRIVER="$driver")
  local -a start=(--start-scene "$scene")
  [ "$scene" = Chase ] && start=(--start-scene Driving --script "$chase_script")
  env "${env[@]}" /usr/bin/time -f '%e %U %S %M' -o "$work/$name.time" "${pin[@]}" "$program" \
    --data-dir "$data" --seconds "$seconds" "${start[@]}" >/dev/null 2>&1
}

# Frames presented per second in a windowed run, from its fifth second on.
fps_of() {
  awk 'NR==1{w0=$2} ($2-w0)/1e9 >= 5 {if (!n++) a=$2; b=$2} END{if (n > 1) printf "%.1f\n", (n-1)/((b-a)/1e9); else print "nan"}' "$1"
}

measure_window() {
  start_xvfb
  local pair scene driver p
  for pair in $(seq "$pairs"); do
    for scene in "${window_scenes[@]}"; do
      for driver in "${window_drivers[@]}"; do
        for p in $(order "$pair" "${PONDRA_PROGRAM:-}"); do
          local key=$scene-$driver prog
          prog=$(program_of "$p")
          windowed "w-$key-$p-$pair-short" "$prog" "$window_short" "$scene" "$driver"
          windowed "w-$key-$p-$pair-long" "$prog" "$window_long" "$scene" "$driver"
          local s=$work/w-$key-$p-$pair-short l=$work/w-$key-$p-$pair-long
          local fs fl
          fs=$(wc -l <"$s.frames")
          fl=$(wc -l <"$l.frames")
          record "cpu-$key" "$p" "$(awk -v fs="$fs" -v fl="$fl" 'NR==FNR{cs=$2+$3; next} {cl=$2+$3}
            END{printf "%.3f\n", (cl-cs)*1000/(fl-fs)}' "$s.time" "$l.time")"
          record "fps-$key" "$p" "$(fps_of "$l.frames")"
          record "rss-$key" "$p" "$(awk '{printf "%.1f\n", $4/1024}' "$l.time")"
          record "size-$key" "$p" "$(tr ' ' x <"$l.frames.size")"
          echo "  window $key, $p, pair $pair: $(cat "$s.time") / $(cat "$l.time"), frames $fs / $fl" >&2
        done
      done
    done
  done
  # The long memory runs: every setting and both programs side by side.
  if [ "$window_memory" -gt 0 ]; then
    for pair in $(seq "$memory_pairs"); do
      local pids=()
      for scene in "${window_scenes[@]}"; do
        for driver in "${window_drivers[@]}"; do
          for p in $(order "$pair" "${PONDRA_PROGRAM:-}"); do
            windowed "m-$scene-$driver-$p-$pair" "$(program_of "$p")" "$window_memory" "$scene" "$driver" &
            pids+=($!)
          done
        done
      done
      wait "${pids[@]}"
      for scene in "${window_scenes[@]}"; do
        for driver in "${window_drivers[@]}"; do
          for p in $(order "$pair" "${PONDRA_PROGRAM:-}"); do
            local f=$work/m-$scene-$driver-$p-$pair
            record "rssm-$scene-$driver" "$p" "$(awk '{printf "%.1f\n", $4/1024}' "$f.time")"
            echo "  window memory run $scene-$driver, $p, pair $pair: $(cat "$f.time"), $(fps_of "$f.frames") fps" >&2
          done
        done
      done
    done
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# start_run NAME PROGRAM CACHE: one windowed start, its picture cache in the
# folder CACHE; prints exec to the first title frame presented, in ms.
start_run() {
  local name=$1 program=$2 cache=$3
  rm -rf "$name.data"
  # The clock is read in this shell, which then becomes the program.
  (
    echo "${EPOCHREALTIME/./}" >"$name.t0"
    exec env PONDRA_PROBE_OUT="$name.frames" LD_PRELOAD="$build/bench/present_probe.so" SDL_AUDIODRIVER=dummy \
      PONDRA_CACHE_DIR="$cache" "${pin[@]}" "$program" --data-dir "$name.data" --seconds 2 --trace "$name.trace"
  ) >/dev/null 2>&1
  local frame
  frame=$(grep '"name":"Title","op":"loaded"' "$name.trace" | head -1 | sed 's/.*"f":\([0-9]*\).*/\1/')
  [ "$frame" -lt 1 ] && frame=1  # loaded before the first frame: the first frame shows it
  awk -v f="$frame" -v t0="$(cat "$name.t0")" '$1==f{printf "%.1f\n", ($2/1e3-t0)/1e3}' "$name.frames"
  [ -s "$name.frames.size" ] && tr ' ' x <"$name.frames.size" >>"$work/v/size-start"
}

# Each program starts twice with a picture cache of its own: the first
# launch (the cache empty) and a later one (what the first stored).
measure_start() {
  start_xvfb
  local pair p
  for pair in $(seq "$pairs"); do
    for p in $(order "$pair" "${PONDRA_PROGRAM:-}"); do
      local cache=$work/start-cache-$p-$pair
      rm -rf "$cache"
      record start-fresh "$p" "$(start_run "$work/start-fresh-$p-$pair" "$(program_of "$p")" "$cache")"
      record start "$p" "$(start_run "$work/start-$p-$pair" "$(program_of "$p")" "$cache")"
    done
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

measure_headless() {
  local pair p
  for pair in $(seq "$pairs"); do
    for p in $(order "$pair" "${PONDRA_PROGRAM:-}"); do
      local name=$work/headless-$p-$pair prog
      prog=$(program_of "$p")
      rm -rf "$name.data"
      /usr/bin/time -f '%e %U %S %M' -o "$name.time" "${pin[@]}" "$prog" \
        --headless --autoplay --seconds "$headless_seconds" --data-dir "$name.data" >/dev/null 2>&1
      read -r wall user sys kib <"$name.time"
      record hspeed "$p" "$(awk -v s="$headless_seconds" -v w="$wall" 'BEGIN{printf "%.0f\n", s/w}')"
      record hwall "$p" "$wall"
      record hcpu "$p" "$(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.2f\n", u+s}')"
      record hrss "$p" "$(awk -v k="$kib" 'BEGIN{printf "%.1f\n", k/1024}')"
      # The same run again under strace: the main thread is the process's
      # first thread, whose tid is the pid that made the execve.
      rm -rf "$name.data"
      strace -f -qq -o "$name.strace" -e trace=execve,fsync,fdatasync,rename,renameat,renameat2 \
        "${pin[@]}" "$prog" --headless --autoplay --seconds "$headless_seconds" --data-dir "$name.data" >/dev/null 2>&1
      local main
      main=$(awk '$2 ~ /^execve\(/ && $2 ~ /pondra/ {print $1}' "$name.strace" | tail -1)
      record hfsync "$p" "$(awk -v t="$main" '$1==t && $2 ~ /^f(data)?sync\(/' "$name.strace" | wc -l)"
      record hrename "$p" "$(awk -v t="$main" '$1==t && $2 ~ /^rename(at2?)?\(/' "$name.strace" | wc -l)"
      echo "  headless, $p, pair $pair: $(cat "$name.time")" >&2
    done
  done
}

measure_browser() {
  local web_a=$root/build-web web_b=${PONDRA_WEB_PROGRAM:-}
  scripts/web.sh build >&2
  # The measuring script drives Chromium through the browser tests' package.
  [ -d web/node_modules/playwright-core ] || (cd web && npm install --no-audit --no-fund >&2)
  local pair ratio p
  for pair in $(seq "$pairs"); do
    local loops=1
    [ "$pair" -le "$memory_pairs" ] && loops=$browser_loops
    for ratio in 3 1; do
      for p in $(order "$pair" "$web_b"); do
        local dir=$web_a
        [ "$p" = b ] && dir=$web_b
        local out=$work/browser-$ratio-$p-$pair.json
        if ! "${pin[@]}" node web/test/measure.mjs "$dir" "$ratio" "$loops" >"$out"; then
          echo "  browser, ratio $ratio, $p, pair $pair: failed, left out" >&2
          continue
        fi
        python3 - "$out" "$work/v" "$ratio" "$p" <<'EOF'
import json, sys
r = json.loads(next(l for l in open(sys.argv[1]) if l.startswith("{")))
folder, ratio, p = sys.argv[2], sys.argv[3], sys.argv[4]
def record(key, value):
    with open(f"{folder}/{key}.{p}", "a") as f: f.write(f"{value}\n")
record(f"btitle-{ratio}", round(r["titleMs"], 1))
record(f"brafm-{ratio}", round(r["raf"]["median"], 2))
record(f"brafp-{ratio}", round(r["raf"]["p95"], 2))
record(f"bmem1-{ratio}", round(r["memory"][0] / 2**20, 1))
if r["loops"] > 1: record(f"bmemn-{ratio}", round(r["memory"][-1] / 2**20, 1))
if ratio == "3":
    files = r["files"]
    groups = {}
    for path, n in files.items():
        group = "sounds" if path.startswith("/sounds/") else path.lstrip("/")
        groups[group] = groups.get(group, 0) + n
    for group, n in groups.items(): record(f"bfile-{group}", n)
    record("bfiles", len(files))
    record("btotal", sum(files.values()))
EOF
        echo "  browser, ratio $ratio, $p, pair $pair: $(head -c 300 "$out")" >&2
      done
    done
  done
}

table() {
  local b=${PONDRA_PROGRAM:+yes}
  [ -n "${PONDRA_WEB_PROGRAM:-}" ] && b=yes
  local size
  size=$(cat "$work"/v/size-*.a "$work"/v/size-start 2>/dev/null | sort -u | head -1 || true)
  echo
  echo "Median (minimum-maximum, runs); this build: commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ', with changes')"
  [ -n "${PONDRA_PROGRAM:-}" ] && echo "second program: $PONDRA_PROGRAM"
  [ -n "${PONDRA_WEB_PROGRAM:-}" ] && echo "second browser build: $PONDRA_WEB_PROGRAM"
  [ -n "${CPUS:-}" ] && echo "programs pinned to CPUs $CPUS"
  echo
  if [ -n "$b" ]; then echo '| Figure (setting) | this build | second program |'; echo '|---|---|---|'
  else echo '| Figure (setting) | this build |'; echo '|---|---|'
  fi
  row() {  # KEY FORMAT LABEL
    [ -s "$work/v/$1.a" ] || [ -s "$work/v/$1.b" ] || return 0
    if [ -n "$b" ]; then printf '| %s | %s | %s |\n' "$3" "$(stats "$work/v/$1.a" "$2")" "$(stats "$work/v/$1.b" "$2")"
    else printf '| %s | %s |\n' "$3" "$(stats "$work/v/$1.a" "$2")"
    fi
  }
  local scene driver d
  for scene in Matching Driving Chase; do
    for driver in default opengl; do
      d="default renderer"
      [ "$driver" = opengl ] && d="SDL_RENDER_DRIVER=opengl"
      local what="${scene,,} scene"
      [ "$scene" = Chase ] && what="driving scene, chase camera"
      local w="window ${size:-?} on a 1080x1920 display, $what, $d"
      row "cpu-$scene-$driver" %.2f "CPU per frame, whole process, ms ($w; ${window_long} s run minus ${window_short} s run)"
      row "fps-$scene-$driver" %.1f "frames presented per second ($w; ${window_long} s run from its 5th second)"
      row "rss-$scene-$driver" %.1f "peak RSS, MiB ($w; ${window_long} s run)"
      row "rssm-$scene-$driver" %.1f "peak RSS, MiB ($w; ${window_memory} s run, all settings side by side)"
    done
  done
  row start-fresh %.1f "exec to the first title frame presented, first launch (empty picture cache), ms (window ${size:-?} on a 1080x1920 display, default renderer)"
  row start %.1f "exec to the first title frame presented, later launch (picture cache kept), ms (window ${size:-?} on a 1080x1920 display, default renderer)"
  local h="headless ${headless_seconds} s autoplay, fresh data folder"
  row hspeed %.0f "game seconds per wall second ($h)"
  row hwall %.2f "wall time, s ($h)"
  row hcpu %.2f "CPU time (user + system), s ($h)"
  row hrss %.1f "peak RSS, MiB ($h)"
  row hfsync %d "fsync and fdatasync calls by the main thread ($h; strace -f)"
  row hrename %d "rename calls by the main thread ($h; strace -f)"
  local ratio
  for ratio in 3 1; do
    local c="browser, headless Chromium, 390x844 at pixel ratio $ratio"
    row "btitle-$ratio" %.0f "first title frame after the page's start, ms ($c)"
    row "brafm-$ratio" %.2f "animation-frame interval, median, ms ($c; the first round played)"
    row "brafp-$ratio" %.2f "animation-frame interval, 95th percentile, ms ($c; the first round played)"
    row "bmem1-$ratio" %.1f "WebAssembly memory after one loop, MiB ($c)"
    row "bmemn-$ratio" %.1f "WebAssembly memory after ${browser_loops} loops, MiB ($c)"
  done
  local f
  for f in "$work"/v/bfile-*.a; do
    [ -e "$f" ] || continue
    f=$(basename "$f" .a)
    row "$f" %d "bytes sent compressed: ${f#bfile-}$([ "$f" = bfile-sounds ] && echo " (every file of sounds/)") (browser, pixel ratio 3)"
  done
  row btotal %d "bytes sent compressed: everything the game's page loads (browser, pixel ratio 3)"
  row bfiles %d "files the game's page loads (browser, pixel ratio 3)"
}

screens() {
  local dir=$1 program=${2:-$build/pondra}
  mkdir -p "$dir"
  local device scene at
  for device in android-phone android-tablet iphone; do
    for scene in Title Matching Driving; do
      at=2.5
      [ "$scene" = Matching ] && at=9
      [ "$scene" = Driving ] && at=6
      rm -rf "$work/data-shot"
      "$program" --headless --device "$device" --start-scene "$scene" --data-dir "$work/data-shot" \
        --screenshot "$dir/$device-$scene.png" --at "$at" --seconds "$at" >/dev/null 2>&1
    done
    # The driving scene under the chase camera, which follows a car.
    rm -rf "$work/data-shot"
    "$program" --headless --device "$device" --start-scene Driving --script "$chase_script" --data-dir "$work/data-shot" \
      --screenshot "$dir/$device-DrivingChase.png" --at 6 --seconds 6 >/dev/null 2>&1
  done
  echo "screenshots in $dir"
}

# Captures the program's window, as the X server shows it, at game second AT.
window_shot() {
  local program=$1 driver=$2 scene=$3 at=$4 out=$5
  rm -rf "$work/data-wshot"
  # One picture cache for all the shots: the first stores what the later
  # ones read.
  local -a env=(SDL_AUDIODRIVER=dummy PONDRA_CACHE_DIR="$work/picture-cache")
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
case "${1:-}" in
  --compare) compare "$2" "$3"; exit $? ;;
  --screens) screens "$2" "${3:-}"; exit 0 ;;
  --window-shots) window_shots "$2" "${3:-}"; exit 0 ;;
esac

sections=("$@")
[ ${#sections[@]} -eq 0 ] && sections=(window headless start browser)
for s in "${sections[@]}"; do
  case "$s" in
    window|headless|start|browser) ;;
    *) echo "measure: unknown section '$s' (window, headless, start, browser)" >&2; exit 2 ;;
  esac
done
if [ -n "${PONDRA_PROGRAM:-}" ] && [ ! -x "$PONDRA_PROGRAM" ]; then
  echo "measure: PONDRA_PROGRAM=$PONDRA_PROGRAM is not a program" >&2
  exit 2
fi
echo "measuring ${sections[*]}: $pairs pairs$([ -n "${PONDRA_PROGRAM:-}" ] && echo " against $PONDRA_PROGRAM")" >&2
for s in "${sections[@]}"; do
  "measure_$s"
done
table
