#!/bin/sh
# Runs a program on the current X display under a window manager (Openbox),
# as a user's desktop has one: windows get frames, placement and the keyboard
# focus as there. The tests start it inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1400x1000x24" with_window_manager.sh <program> [arguments]
# Exits with the program's status; the window manager is ended afterwards.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# The manager is ready once it has claimed the screen.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "with_window_manager.sh: the window manager did not start" >&2
    kill "$manager" 2>/dev/null
    exit 125
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
