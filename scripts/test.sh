#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests (the browser
# build's last).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
# The browser build and its test in headless Chromium.
scripts/web.sh test
