#!/usr/bin/env bash
# The browser build (Debian's Emscripten, offline) in build-web/.
#   scripts/web.sh          build, then serve the page on 127.0.0.1 (PORT, default 8080)
#   scripts/web.sh build    build only
#   scripts/web.sh test     build, then run the browser test in headless Chromium
# Installs the missing Debian packages first (emscripten, node-acorn, chromium)
# and the test's npm package (playwright-core, which drives /usr/bin/chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"

packages=(emscripten node-acorn chromium cmake ninja-build nlohmann-json3-dev python3-fonttools python3-brotli fonts-vlgothic opus-tools)
command -v node >/dev/null || packages+=(nodejs npm)
scripts/setup.sh "${packages[@]}"

# Emscripten's JavaScript optimiser finds acorn through NODE_PATH; its
# prebuilt cache (EM_CACHE) is left as the package made it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S web -B build-web -G Ninja >/dev/null
cmake --build build-web
cp web/check.html web/index.html build-web/

# Everything a page load fetches, compressed as the server sends it.
size=$(cat build-web/platform_check.js build-web/platform_check.wasm build-web/check.html | gzip -9 | wc -c)
font=$(wc -c < build-web/pondra-font.woff2)
echo "build-web: platform_check page, script and wasm: $size bytes gzip-compressed, font $font bytes (woff2)"
sounds=$(cat build-web/sounds/*.opus build-web/sounds/sounds.json | wc -c)
echo "build-web: the game's sounds: $sounds bytes (Opus and their manifest, build-web/sounds/)"

case "$mode" in
  build) ;;
  test)
    [ -d web/node_modules/playwright-core ] || (cd web && npm install --no-audit --no-fund)
    node web/test/platform.test.mjs build-web
    ;;
  serve)
    echo "open http://127.0.0.1:${PORT:-8080}/check.html (Ctrl+C stops the server)"
    exec node web/serve.mjs build-web "${PORT:-8080}"
    ;;
  *) echo "usage: scripts/web.sh [build|test]" >&2; exit 2 ;;
esac
