#!/usr/bin/env bash
# The browser build (Debian's Emscripten, offline) in build-web/.
#   scripts/web.sh          build, then serve the game's page on 127.0.0.1 (PORT, default 8080)
#   scripts/web.sh build    build only
#   scripts/web.sh test     build, then run the browser tests in headless Chromium:
#                           the platform check page, the game played by touch, and
#                           the game with the browser's storage refused, and the
#                           page as an app (offline, installable, sideways, manners)
# Installs the missing Debian packages first (emscripten, node-acorn, chromium)
# and the test's npm package (playwright-core, which drives /usr/bin/chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"

packages=(emscripten node-acorn chromium cmake ninja-build nlohmann-json3-dev python3-fonttools python3-brotli fonts-vlgothic fonts-dejavu-core opus-tools librsvg2-bin pngquant)
command -v node >/dev/null || packages+=(nodejs npm)
scripts/setup.sh "${packages[@]}"

# Emscripten's JavaScript optimiser finds acorn through NODE_PATH; its
# prebuilt cache (EM_CACHE) is left as the package made it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Built for size: the wasm is most of what a phone downloads and compiles
# before the title, and the game's own work is a small part of a frame.
emcmake cmake -S web -B build-web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build build-web -j4
cp web/check.html build-web/
# The page, its manifest, icons and service worker (web/app_files.py); then
# each file's Brotli form for the server (web/precompress.py).
python3 web/app_files.py build-web
/usr/bin/python3 web/precompress.py build-web

# Everything the game's page loads, each file compressed as the server sends
# it to a browser that accepts Brotli (its .br; Opus, WOFF2 and PNG go out as
# they are, a small file without a .br with gzip).
gz() {
  local total=0 f
  for f in "$@"; do
    if [ -f "$f.br" ]; then total=$((total + $(wc -c < "$f.br")))
    else case "$f" in *.opus|*.woff2|*.png) total=$((total + $(wc -c < "$f"))) ;; *) total=$((total + $(gzip -9c "$f" | wc -c))) ;; esac
    fi
  done
  echo "$total"
}
code=$(gz build-web/index.html build-web/pondra.js build-web/pondra.wasm build-web/pondra-audio-worklet.js build-web/sw.js \
         build-web/manifest.webmanifest build-web/icon-192.png build-web/apple-touch-icon.png)
data=$(gz build-web/pondra.data)
fonts=$(gz build-web/pondra-font*.woff2)
sounds=$(gz build-web/sounds/*.opus build-web/sounds/sounds.json)
echo "build-web: the game's page: $((code + data + fonts + sounds)) bytes compressed as served" \
     "(page, script, wasm, service worker, manifest and icons $code, pictures and configuration $data, fonts $fonts, sounds $sounds)"

case "$mode" in
  build) ;;
  test)
    [ -d web/node_modules/playwright-core ] || (cd web && npm install --no-audit --no-fund)
    node web/test/audio_worklet.test.mjs
    node web/test/platform.test.mjs build-web
    node web/test/game.test.mjs build-web
    node web/test/storage.test.mjs build-web
    node web/test/app.test.mjs build-web
    ;;
  serve)
    echo "the game: http://127.0.0.1:${PORT:-8080}/ (the platform check: /check.html; Ctrl+C stops the server)"
    exec node web/serve.mjs build-web "${PORT:-8080}"
    ;;
  *) echo "usage: scripts/web.sh [build|test]" >&2; exit 2 ;;
esac
