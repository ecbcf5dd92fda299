#!/bin/sh
# Runs a program on an X display of its own (Xvfb), with a window manager
# (Openbox) of its own when asked, as a user's desktop has one: windows get
# frames, placement and the keyboard focus as there.
#   on_own_display.sh <width>x<height> [--window-manager] <program> [arguments]
# The display's number is one that no lock file or socket names; the server
# takes it with its lock file (/tmp/.X<n>-lock), which it holds for the run,
# and admits only the clients given this run's cookie, so neither another test
# nor another X server or window manager on the machine can share it. A start
# that fails (the number was taken in between, the server or the window
# manager ended or did not answer) is retried on another number; only when
# the last try fails does the script say so in one line and exit with 125.
# Otherwise it exits with the program's status, the window manager and the
# server ended afterwards.
. "$(dirname "$0")/display_wait.sh"

screen=$1
shift
with_manager=false
if [ "$1" = --window-manager ]; then
  with_manager=true
  shift
fi
tries=3

work=$(mktemp -d)
server=""
manager=""
stop_display() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  manager=""
  server=""
}
trap 'stop_display; rm -rf "$work"' EXIT
trap 'exit 143' TERM INT HUP

cookie=$(mcookie)
export XAUTHORITY="$work/client"

# ended <pid>: the process has ended (it may not have been waited for yet).
ended() {
  case $(ps -o stat= -p "$1" 2>/dev/null) in
    Z* | "") return 0 ;;
  esac
  return 1
}

# free_number: prints a display number from a start spread by this script's
# process id that no lock file or socket names.
free_number() {
  local number=$((100 + $$ % 800))
  while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
  echo "$number"
}

# The server answers this run's clients; the wait stops too when it has ended.
server_answers_or_ended() { ended "$server" || xprop -root >/dev/null 2>&1; }
# The manager is ready once it has claimed the screen and named what it
# supports (EWMH): only then do new windows get the focus and xdotool find the
# active window. The wait stops too when it has ended.
manager_ready_or_ended() {
  ended "$manager" || { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'; }
}

# start_display: a server on a free number and, when asked, its window
# manager, both ready; false, having said why and stopped what it started,
# when either ended or did not answer in time.
start_display() {
  local number
  number=$(free_number)
  export DISPLAY=":$number"
  : >"$work/server"
  : >"$work/client"
  xauth -q -f "$work/server" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" &&
    xauth -q -f "$work/client" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || return 1
  Xvfb "$DISPLAY" -screen 0 "${screen}x24" -nolisten tcp -auth "$work/server" >/dev/null 2>"$work/server-errors" &
  server=$!
  wait_until "the X display $DISPLAY to answer" server_answers_or_ended || { stop_display; return 1; }
  if ended "$server"; then
    tell_test "the X server for $DISPLAY ended before it answered: $(tail -1 "$work/server-errors")"
    stop_display
    return 1
  fi
  $with_manager || return 0
  openbox --sm-disable >/dev/null 2>"$work/manager-errors" &
  manager=$!
  wait_until "the window manager (openbox) to claim the screen of $DISPLAY" manager_ready_or_ended ||
    { stop_display; return 1; }
  if ended "$manager"; then
    wait "$manager"
    tell_test "the window manager (openbox) ended with status $? before it claimed the screen: $(tail -1 "$work/manager-errors")"
    stop_display
    return 1
  fi
}

# A failed try is told on standard error only; the test hears of the last.
waits_file=${DISPLAY_WAITS_FILE:-}
try=1
while :; do
  if [ "$try" -lt "$tries" ]; then DISPLAY_WAITS_FILE=""; else DISPLAY_WAITS_FILE=$waits_file; fi
  start_display && break
  [ "$try" -ge "$tries" ] && exit 125
  try=$((try + 1))
done
DISPLAY_WAITS_FILE=$waits_file
"$@"
status=$?
exit "$status"
