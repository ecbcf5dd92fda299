#!/usr/bin/env bash
# Draws the pictures of the README and of the user guide: runs the
# demonstration (scripts/run.sh --demo), then shows the graph of every
# analysis in the program's main window on a virtual display and saves each
# graph area, without the window's bars, as docs/pictures/<graph>.png.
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
    "$top/build/demo-results/$graph.grf" graph-area
  cp "$scratch/graph.png" "$top/docs/pictures/$graph.png"
done
echo "Pictures are in $top/docs/pictures"
