#!/usr/bin/env bash
# Draws the pictures of the README and of the user guide: runs the
# demonstration (scripts/run.sh --demo), then saves the graph of every
# analysis as the program's Graphics > Save As saves a PNG (the graph alone,
# centred, five pixels a point) on a virtual display, and keeps it at half
# that size in 32 colours as docs/pictures/<graph>.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/run.sh" --demo

build="$top/build-pictures"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIX_TESTS=ON >/dev/null
cmake --build "$build" --target graph_window_grab

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$top/docs/pictures"
for graph in apen quillotan gantrelo concordance correlation cosine deconv gold periodic pulse pulse2 pulse4 \
             tambrel xapen; do
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/graph_window_grab" "$scratch/" \
    "$top/build/demo-results/$graph.grf" hard-copy
  /usr/bin/python3 - "$scratch/graph.png" "$top/docs/pictures/$graph.png" <<'PY'
import sys
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
half = picture.resize((picture.width // 2, picture.height // 2), Image.LANCZOS)
half.quantize(colors=32).save(sys.argv[2], optimize=True)
PY
done
echo "Pictures are in $top/docs/pictures"
