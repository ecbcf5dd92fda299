#!/bin/sh
# Runs a program on the current X display under a window manager (Openbox),
# as a user's desktop has one: windows get frames, placement and the keyboard
# focus as there. The tests start it inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1400x1000x24" with_window_manager.sh <program> [arguments]
# Exits with the program's status; the window manager is ended afterwards.
# When the display or the window manager does not come up it says so in one
# line and exits with 125.
. "$(dirname "$0")/display_wait.sh"

display_answers() { xprop -root >/dev/null 2>&1; }
wait_until "the X display $DISPLAY to answer" display_answers || exit 125

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
openbox --sm-disable >/dev/null 2>"$errors" &
manager=$!

# manager_ended: openbox has ended (it may not have been waited for yet).
manager_ended() {
  case $(ps -o stat= -p "$manager" 2>/dev/null) in
    Z* | "") return 0 ;;
  esac
  return 1
}
# The manager is ready once it has claimed the screen and named what it
# supports (EWMH): only then do new windows get the focus and xdotool find the
# active window. The wait stops too when it has ended.
manager_ready_or_ended() {
  manager_ended || { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'; }
}
if ! wait_until "the window manager (openbox) to claim the screen" manager_ready_or_ended; then
  kill "$manager" 2>/dev/null
  exit 125
fi
if manager_ended; then
  wait "$manager"
  tell_test "the window manager (openbox) ended with status $? before it claimed the screen: $(tail -1 "$errors")"
  exit 125
fi
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
