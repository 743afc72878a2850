#!/usr/bin/env bash
# The one platform seam: shared code and game code never test which
# platform they are built for, nor include a source file into another. The
# platform's forms sit in */web/ folders (the browser's), in engine/backends
# and in the files cmake/PondraLibraries.cmake names DESKTOP.
set -euo pipefail
cd "$1"
fail=0
shared() { find engine game app -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
             -not -path '*/web/*' -not -path 'engine/backends/*'; }
if hits=$(shared | xargs grep -n -w -E '_*EMSCRIPTEN_*'); then
  echo "platform tests in shared code:"; echo "$hits"; fail=1
fi
if hits=$(find engine game app -type f \( -name '*.cpp' -o -name '*.h' \) | xargs grep -n -E '#include *"[^"]*\.(inc|cpp)"'); then
  echo "source files included textually:"; echo "$hits"; fail=1
fi
exit $fail
