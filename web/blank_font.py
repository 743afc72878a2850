#!/usr/bin/python3
"""Makes the page's blank font: every character of the Basic Multilingual
Plane and the emoji planes mapped to one empty glyph of no width. Put behind a
family in a CSS font list, it gives each character that family lacks no
width, so the browser can tell whether the family has a glyph.
Usage: blank_font.py OUT.woff2"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

if len(sys.argv) != 2:
    sys.exit(__doc__)
builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder([".notdef", "blank"])
builder.setupCharacterMap({0x20: "blank"})
# .notdef gets a box: a font whose every glyph is empty has an empty glyf
# table, which browsers refuse.
box = TTGlyphPen(None)
box.moveTo((50, 0))
box.lineTo((450, 0))
box.lineTo((450, 700))
box.lineTo((50, 700))
box.closePath()
builder.setupGlyf({".notdef": box.glyph(), "blank": TTGlyphPen(None).glyph()})
builder.setupHorizontalMetrics({".notdef": (500, 0), "blank": (0, 0)})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({"familyName": "PondraBlank", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
builder.setupPost()
# A many-to-one map (format 13): a handful of ranges, all to the one glyph.
many = CmapSubtable.newSubtable(13)
many.platformID, many.platEncID, many.language = 3, 10, 0
many.cmap = {}
ranges = [(0x20, 0xD7FF), (0xE000, 0xFFFD), (0x1F000, 0x1FAFF)]
for first, last in ranges:
    for code in range(first, last + 1):
        many.cmap[code] = "blank"
builder.font["cmap"].tables.append(many)
builder.font.flavor = "woff2"
builder.save(sys.argv[1])
