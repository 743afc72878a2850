#!/usr/bin/env python3
"""Writes FILE.br beside every file of the browser build that the server may
send compressed (web/serve.mjs sends it to a browser that accepts Brotli):

    precompress.py BUILD_DIR

Brotli at its best quality makes the program a quarter smaller than gzip -9
(a phone on a slow network waits for all of it before the title) but takes
seconds for it, too long for the server to spend on a request. A file
already compressed (Opus, WOFF2, PNG) is left alone; a .br at least as new
as its file is kept.
"""
import os
import sys

import brotli

KINDS = (".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".svg")
SKIP_DIRS = {"CMakeFiles", "synth", "test-screens", "json-include"}


def main():
    build = sys.argv[1]
    written = 0
    for root, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS]
        for name in files:
            if not name.endswith(KINDS) or name == "compile_commands.json":
                continue
            path = os.path.join(root, name)
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            target = path + ".br"
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            binary = name.endswith((".wasm", ".data"))
            packed = brotli.compress(data, mode=brotli.MODE_GENERIC if binary else brotli.MODE_TEXT, quality=11)
            with open(target + ".part", "wb") as f:
                f.write(packed)
            os.replace(target + ".part", target)
            written += 1
    print(f"{build}: {written} files compressed with Brotli")


if __name__ == "__main__":
    main()
