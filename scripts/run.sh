#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
# With no display and no arguments, or with --demo alone, it runs the
# demonstration command file unattended (on the offscreen platform).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIX_TESTS=OFF >/dev/null
cmake --build "$top/build"

program="$top/build/bin/tervalix"
demo=0
if [ $# -eq 1 ] && [ "$1" = "--demo" ]; then
  demo=1
elif [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ] && [ -f "$top/examples/demo.bat" ]; then
  demo=1
fi
if [ $demo -eq 1 ]; then
  results="$top/build/demo-results"
  mkdir -p "$results"
  cp "$top"/examples/* "$results/"
  cd "$results"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen KZW_ARG0="$program" "$program" -@ "$results/demo.bat"
  echo "Demonstration results are in $results:"
  echo "  demo.log          the session log: every analysis's listing and results"
  echo "  demo_history.bat  the commands of the session, which replay it"
  echo "  demo_answers.bst  the pulse models found"
  echo "  RAZEVIR_1.csv     the summary book of every series' stored results, one row a series"
  echo "  RAZEVIR_2.csv     the secretion events of the stored pulse models, one row an event"
  echo "  RAZEVIR_3.csv     the intervals between those events, one row an interval"
  echo "  RAZEVIR_4.csv     the titles of the three books' columns"
  echo "  *.grf             one graph per analysis, in the graphics command language:"
  (cd "$results" && ls *.grf | sed 's/^/                      /')
else
  exec env KZW_ARG0="$program" "$program" "$@"
fi
