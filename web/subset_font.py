#!/usr/bin/python3
"""Makes the browser build's font: the game's Japanese gothic cut down to the
glyphs the game can show (every character outside ASCII of the game's and the
engine's sources, such as the test ad banner's, and of the configuration, and
printable ASCII), as WOFF2, so that the text looks the same on every phone. Further FONT OUT pairs are cut to the same
characters (a Latin font keeps only those it has: the English labels' font).
Usage: subset_font.py SOURCE_ROOT FONT OUT [FONT OUT ...]"""
import pathlib
import sys

from fontTools import subset

root, pairs = pathlib.Path(sys.argv[1]), sys.argv[2:]
if not pairs or len(pairs) % 2:
    sys.exit(__doc__)
chars = {chr(c) for c in range(0x20, 0x7F)} | {"\u3000", "\u2026", "\uff01", "\uff1f", "\u30fc"}
for folder, patterns in (("game", ("*.cpp", "*.h")), ("engine", ("*.cpp", "*.h")), ("config", ("*.json",))):
    for pattern in patterns:
        for path in (root / folder).rglob(pattern):
            chars.update(c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) > 0x7F)
chars = sorted(c for c in chars if c.isprintable() or c == "\u3000")


def cut(font, out):
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # the font editor's timestamps
    loaded = subset.load_font(font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(chars))
    subsetter.subset(loaded)
    subset.save_font(loaded, out, options)
    print(f"{out}: {len(chars)} characters, {pathlib.Path(out).stat().st_size} bytes")


for font, out in zip(pairs[0::2], pairs[1::2]):
    cut(font, out)
