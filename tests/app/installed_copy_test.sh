#!/usr/bin/env bash
# Installs the program to a fresh prefix and plays it from an unrelated
# folder: it must find every picture, sound and its configuration in the
# prefix alone, and name nothing of the source or build tree.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
program="$work/prefix/bin/pondra"
fail() { echo "installed copy: $*" >&2; exit 1; }

[[ -x "$program" ]] || fail "no program in $work/prefix/bin"
[[ ! -e "$work/prefix/bin/pondra-resources.json" ]] || fail "the build tree's pointer file was installed"
# (Debug builds name their sources for diagnostics; no resource folder may be named.)
for folder in "$source/assets" "$source/config" "$build/assets"; do
  ! grep -qF "$folder" "$program" || fail "the program names $folder"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
env -u PONDRA_ASSETS_DIR -u PONDRA_CONFIG_DIR "$program" --headless --autoplay --seconds 20 \
  --data-dir "$work/data" --trace trace.jsonl --screenshot shot.png --at 6 2> err.txt ||
  fail "exit status $? ($(cat err.txt))"

grep '"ev":"scene"' trace.jsonl | grep '"name":"Title"' | grep -q '"op":"loaded"' || fail "Title never loaded"
grep '"ev":"scene"' trace.jsonl | grep '"name":"Matching"' | grep -q '"op":"loaded"' || fail "the autoplay never reached Matching"
grep -q "file://$work/prefix/share/pondra/config/remote_config.json" trace.jsonl ||
  fail "remote configuration not read from the prefix"
grep -q '"ev":"sound"' trace.jsonl || fail "nothing was heard"
for missing in "not found" "cannot load" "no sound asset" "no config" "no assets"; do
  ! grep -qi "$missing" trace.jsonl err.txt || fail "'$missing' in the run: $(grep -hi "$missing" trace.jsonl err.txt | head -3)"
done
! grep -qF "$source" trace.jsonl || fail "the run used the source tree"
[[ -s shot.png ]] || fail "no screenshot"
echo "installed copy runs from $work/elsewhere"
