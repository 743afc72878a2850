#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it in a desktop window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default --target pondra
exec build/pondra "$@"
