# Sourced by the display tests' scripts (on_own_display.sh and the
# stand-in users the tests write): waits for what a user waits for on the
# screen, each with a deadline that holds on a machine loaded with four times
# as many runnable processes as it has cores (DISPLAY_WAIT_SECONDS, default
# 120). A wait that gives up says what it waited for in one line, on standard
# error and, when DISPLAY_WAITS_FILE names a file, at its end for the test to
# report.
wait_seconds=${DISPLAY_WAIT_SECONDS:-120}

# tell_test <line>: a wait's outcome, for the test to report.
tell_test() {
  echo "${0##*/}: $1" >&2
  if [ -n "${DISPLAY_WAITS_FILE:-}" ]; then echo "${0##*/}: $1" >>"$DISPLAY_WAITS_FILE"; fi
}

# wait_until <what is waited for> <command> [arguments]: runs the command
# until it succeeds; false, once it has given up, when the deadline passes
# first.
wait_until() {
  local what=$1 deadline=$(($(date +%s) + wait_seconds))
  shift
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      tell_test "gave up after $wait_seconds s waiting for $what"
      return 1
    fi
    sleep 0.1
  done
}

# framed <window>: the window manager has put a frame around the window.
framed() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =
}

# focused_dialog: prints the window that has the keyboard focus when it is a
# dialog (a window kept above another) framed by the window manager.
focused_dialog() {
  local window
  window=$(xdotool getactivewindow 2>/dev/null) && framed "$window" &&
    xprop -id "$window" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && echo "$window"
}

# framed_window_named <regular expression>: prints the first visible window
# whose title matches and that the window manager has framed.
framed_window_named() {
  local window
  for window in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    framed "$window" && echo "$window" && return 0
  done
  return 1
}

# is_active <window>: the window has the keyboard focus.
is_active() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# activate <window>: gives the window the keyboard focus, as a click on it would.
activate() {
  xdotool windowactivate "$1" 2>/dev/null
  wait_until "window $1 to have the keyboard focus" is_active "$1"
}

# The windows a user acts on, printed once they are there.
active_dialog() { wait_until "a dialog to have the keyboard focus" focused_dialog; }
window_named() { wait_until "a framed window titled '$1'" framed_window_named "$1"; }
