#!/usr/bin/env python3
"""Writes what makes the browser build an app, into BUILD_DIR after the build:

    app_files.py BUILD_DIR

- icons drawn from the game's own pictures (the title's sky, its sun and the
  loading screen's car, rendered by rsvg-convert, cut to a palette by
  pngquant): icon-192.png, icon-512.png,
  icon-maskable-512.png (the car and the sun inside the middle circle, the part every mask
  keeps) and apple-touch-icon.png (180, opaque: the phone rounds it);
- index.html from web/index.html with the car's picture written in (the
  loading and the turn-the-phone pictures show before any other file is in);
- manifest.webmanifest from web/;
- sw.js from web/sw.js with the build's version (a hash of every file it
  caches) and the list of those files.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

WEB_DIR = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(WEB_DIR, "..", "assets")
SKY_TOP, SKY_BOTTOM = "#62c2ff", "#b9e7ff"  # bg/title_sky.svg's gradient


def inner_svg(path):
    """The drawing of an SVG file as a nested <svg> element without its
    size, so that the caller places and scales it."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    text = re.sub(r'\s(width|height)="[^"]*"', "", text, count=2)
    return text.replace('xmlns="http://www.w3.org/2000/svg"', "", 1).strip()


def icon_svg(size, car_fraction, rounded):
    """A square icon: the sky, the sun in the top right and the car in the
    middle, `car_fraction` of the icon wide."""
    car = inner_svg(os.path.join(ASSETS, "ui", "loading_car.svg"))
    sun = inner_svg(os.path.join(ASSETS, "ui", "title_sun.svg"))
    car_w = size * car_fraction
    car_h = car_w * 150 / 200
    sun_w = size * car_fraction * 0.62
    corner = size * 0.18 if rounded else 0
    cx, cy = size / 2, size / 2 + car_h * 0.08
    sun_x = cx + car_w * 0.5 - sun_w * 0.55
    sun_y = cy - car_h * 0.5 - sun_w * 0.55
    place = lambda svg, x, y, w, h: svg.replace("<svg", f'<svg x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}"', 1)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">'
            f'<defs><linearGradient id="iconSky" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{SKY_TOP}"/><stop offset="1" stop-color="{SKY_BOTTOM}"/></linearGradient></defs>'
            f'<rect width="{size}" height="{size}" rx="{corner:.1f}" fill="url(#iconSky)"/>'
            + place(sun, sun_x, sun_y, sun_w, sun_w)
            + place(car, cx - car_w / 2, cy - car_h / 2, car_w, car_h)
            + "</svg>")


def render(svg, size, out):
    """Renders, then cuts the PNG to a palette (pngquant): a third of the bytes."""
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png", "--output", out],
                   input=svg.encode("utf-8"), check=True)
    subprocess.run(["pngquant", "--force", "--skip-if-larger", "--strip", "--quality", "70-95", "--output", out, out],
                   check=False)


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = argv[1]
    icons = [("icon-192.png", 192, 0.66, True), ("icon-512.png", 512, 0.66, True),
             ("icon-maskable-512.png", 512, 0.42, False), ("apple-touch-icon.png", 180, 0.62, False)]
    for name, size, car, rounded in icons:
        render(icon_svg(size, car, rounded), size, os.path.join(build, name))

    car = inner_svg(os.path.join(ASSETS, "ui", "loading_car.svg")).replace("<svg", '<svg class="car" aria-hidden="true"', 1)
    page = open(os.path.join(WEB_DIR, "index.html"), encoding="utf-8").read()
    if page.count("<!--car-->") < 1:
        print("web/index.html has no <!--car--> to write the picture into", file=sys.stderr)
        return 1
    write_if_changed(os.path.join(build, "index.html"), page.replace("<!--car-->", car))
    shutil.copyfile(os.path.join(WEB_DIR, "manifest.webmanifest"), os.path.join(build, "manifest.webmanifest"))

    # What the game loads, whatever the visit: the page, its program and
    # data, its sound output's worklet, fonts, sounds, the manifest and the
    # page's icons (the large icons are fetched by the browser when it
    # installs, while online).
    files = ["index.html", "pondra.js", "pondra.wasm", "pondra.data", "pondra-audio-worklet.js", "manifest.webmanifest",
             "icon-192.png", "apple-touch-icon.png"]
    files += sorted(f for f in os.listdir(build) if f.startswith("pondra-font") and f.endswith(".woff2"))
    sounds = os.path.join(build, "sounds")
    files += ["sounds/" + f for f in sorted(os.listdir(sounds)) if f.endswith(".opus") or f == "sounds.json"]
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode("utf-8") + b"\0")
        digest.update(open(os.path.join(build, name), "rb").read())
    version = digest.hexdigest()[:16]
    worker = open(os.path.join(WEB_DIR, "sw.js"), encoding="utf-8").read()
    worker = worker.replace('"@BUILD@"', json.dumps(version)).replace("[/*@FILES@*/]", json.dumps(files, indent=1))
    write_if_changed(os.path.join(build, "sw.js"), worker)
    print(f"build-web: app files for build {version}: {len(files)} files cached by the service worker")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
