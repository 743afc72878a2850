#!/usr/bin/env bash
# Makes assets/opaque_boxes.json again: the boxes round the drawn pixels of
# every picture the game sizes by them (the figures of the puzzle, the cars
# and the scenery of the driving game), at the sizes each device profile
# asks for, so that a run which never draws them need not rasterise them
# (engine/render/PictureBoxes.h). Plays the loop headless on every device
# profile with PONDRA_RECORD_OPAQUE_BOXES and keeps what was rasterised.
# Run it after a picture or the rasteriser changed; a box the table lacks is
# only slower, never wrong (tests/engine/render/PictureBoxes_test.cpp checks
# every entry against the rasteriser).
#
#   scripts/opaque-boxes.sh [PROGRAM]    default: build/pondra
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/pondra}
command -v python3 >/dev/null || scripts/setup.sh python3
work=$(mktemp -d /tmp/pondra-boxes.XXXXXX)
trap 'rm -rf "$work"' EXIT
for device in android-phone android-phone-tall android-tablet iphone desktop web; do
  for seed in 1 2; do
    # Without the table, so that every box is rasterised and recorded.
    PONDRA_RECORD_OPAQUE_BOXES="$work/boxes.txt" PONDRA_OPAQUE_BOXES=off "$program" --headless --autoplay \
      --seconds 1200 --seed "$seed" --device "$device" --data-dir "$work/data-$device-$seed" >/dev/null 2>&1
  done
done
python3 - "$work/boxes.txt" assets/opaque_boxes.json <<'EOF'
import json, sys
rasterisers, boxes = set(), {}
for line in open(sys.argv[1]):
    rasteriser, key, box = line.rstrip("\n").split("\t")
    rasterisers.add(rasteriser)
    boxes[key] = [int(v) for v in box.split()]
if len(rasterisers) != 1:
    sys.exit(f"opaque-boxes: boxes of {len(rasterisers)} rasterisers")
table = {"rasteriser": rasterisers.pop(),
         "about": "Boxes round the pixels with alpha above a threshold: \"file hash WxH >threshold\": [x0, y0, x1, y1]; "
                  "made by scripts/opaque-boxes.sh",
         "boxes": dict(sorted(boxes.items()))}
with open(sys.argv[2], "w") as f:  # a box a line
    f.write("{\n" + "".join(f" {json.dumps(k)}: {json.dumps(v)},\n" for k, v in table.items() if k != "boxes"))
    f.write(' "boxes": {\n' + ",\n".join(f"  {json.dumps(k)}: {json.dumps(v)}" for k, v in table["boxes"].items()))
    f.write("\n }\n}\n")
print(f"{sys.argv[2]}: {len(boxes)} boxes")
EOF
