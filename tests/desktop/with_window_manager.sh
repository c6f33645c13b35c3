#!/usr/bin/env bash
# Runs a test program as a desktop runs the program: on a virtual X display
# of its own (1366x768) with openbox managing its windows, all of it held to
# one core (the program's own threads, the X server and the window manager
# take turns there).
#   with_window_manager.sh <program> [arguments...]
# The program starts once openbox manages the display. When the X server or
# openbox does not come up, that X server is stopped and a new one picks a
# display again, three attempts in all; the test then fails with each
# attempt's cause and the X server's and openbox's own messages.
set -euo pipefail
for tool in Xvfb xauth mcookie openbox xprop taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 1; }
done
# One of the cores this script may run on ("0-3,6"), picked by its id. The
# script holds itself to that core, and so everything it starts.
cores=()
IFS=, read -ra ranges <<<"$(taskset -cp $$ | sed 's/.*: //')"
for range in "${ranges[@]}"; do
  for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cores+=("$c"); done
done
core=${cores[$(($$ % ${#cores[@]}))]}
taskset -cp "$core" $$ >/dev/null
work=$(mktemp -d)
xvfb=
wm=
# Ends the processes given (openbox, then the X server), those that run.
stop() {
  local pid
  for pid in "$@"; do
    [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  done
}
trap 'stop "$wm" "$xvfb"; rm -rf "$work"' EXIT
# Under the leak checker: libdbus keeps a buffer when no session bus answers
# the X platform; that is the system library's, not the program's.
echo "leak:libdbus-1.so" >"$work/suppressions"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/suppressions"
# The X server picks a free display itself (-displayfd) and names it once it
# accepts connections. A display number chosen beforehand (xvfb-run) can be
# taken by two servers started at the same moment: the X server's lock file
# does not always stop the second, whose socket then hides the first, and
# the first one's clients are refused. The server takes every cookie of its
# authority file whatever display the entry names; the client's entry names
# the display once it is known.
cookie=$(mcookie)
touch "$work/authority"
xauth -q -f "$work/authority" add :0 . "$cookie"
export XAUTHORITY="$work/authority"
# Starts an X server and waits until it names its display, which DISPLAY
# then names; what went wrong goes to $failure.
start_x_server() {
  local waited=0 number=
  mkfifo "$work/display.$attempt"
  Xvfb -displayfd 3 -auth "$work/authority" -nolisten tcp -screen 0 1366x768x24 \
    3>"$work/display.$attempt" >>"$work/xvfb.$attempt.log" 2>&1 &
  xvfb=$!
  read -r -t "${X_SERVER_START_SECONDS:-30}" number <"$work/display.$attempt" || waited=$?
  if [ -n "$number" ]; then
    xauth -q -f "$work/authority" add ":$number" . "$cookie"
    export DISPLAY=":$number"
  elif [ "$waited" -gt 128 ]; then
    failure="the X server did not name a display within ${X_SERVER_START_SECONDS:-30} s"
  else
    failure="the X server ended before it named a display"
  fi
}
# The window a _NET_SUPPORTING_WM_CHECK property names (xprop's arguments
# say whose property), nothing while there is none.
check_window() {
  local property
  property=$(xprop "$@" -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null) || true
  if [[ $property =~ window\ id\ \#\ (0x[0-9a-f]+) ]]; then
    echo "${BASH_REMATCH[1]}"
  fi
}
# The test program starts only once openbox has taken the display: a window
# mapped while openbox is still starting is, in about half of the runs, never
# framed. Openbox selects the root window's structure events before it names
# its check window in the root's _NET_SUPPORTING_WM_CHECK (and that window's
# own property names itself), so from then on it frames every window mapped.
# Openbox's own messages (its session and theme) are left out of the test's
# output, but kept for the message when it does not come up. What went wrong
# goes to $failure.
start_window_manager() {
  local seconds=${WINDOW_MANAGER_START_SECONDS:-30} check status=0
  local deadline=$((SECONDS + seconds))
  openbox --sm-disable >"$work/openbox.$attempt.log" 2>&1 &
  wm=$!
  while :; do
    check=$(check_window -root)
    if [ -n "$check" ] && [ "$(check_window -id "$check")" = "$check" ]; then
      return
    fi
    if ! kill -0 "$xvfb" 2>/dev/null; then
      wait "$xvfb" || status=$?
      xvfb=
      failure="the X server of display $DISPLAY ended (exit status $status) while openbox started"
      return
    fi
    if ! kill -0 "$wm" 2>/dev/null; then
      wait "$wm" || status=$?
      wm=
      failure="openbox ended (exit status $status) before it took display $DISPLAY"
      return
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      failure="openbox did not take display $DISPLAY within $seconds s (no _NET_SUPPORTING_WM_CHECK on the root window)"
      return
    fi
    # Polled: openbox tells no one when it is ready.
    sleep 0.02
  done
}
# A file's lines indented under a heading, "(nothing)" when it has none.
print_log() {
  echo "  $1:"
  if [ -s "$2" ]; then sed 's/^/    /' "$2"; else echo "    (nothing)"; fi
}
# Openbox now and then could not open the display its X server had just
# named, though that server ran on (under ctest -j, with many of these
# scripts starting at once); an X server may also end early, or either may
# be late. Each attempt waits at most X_SERVER_START_SECONDS and
# WINDOW_MANAGER_START_SECONDS (30 s each): the three take at most 3 of the
# 5 minutes ctest gives these tests (tests/desktop/CMakeLists.txt), and the
# program has the rest.
attempts=3
for ((attempt = 1; ; attempt++)); do
  failure=
  start_x_server
  if [ -z "$failure" ]; then
    # The shell's own line on an X server or openbox that a signal ended
    # goes with this attempt's messages.
    start_window_manager 2>"$work/shell.$attempt.log"
  fi
  [ -n "$failure" ] || break
  if ((attempt < attempts)); then
    echo "with_window_manager: attempt $attempt of $attempts: $failure; trying a new display" >&2
  else
    echo "with_window_manager: attempt $attempt of $attempts: $failure; giving up" >&2
  fi
  {
    [ ! -s "$work/shell.$attempt.log" ] || sed 's/^/  /' "$work/shell.$attempt.log"
    print_log "X server" "$work/xvfb.$attempt.log"
    [ ! -e "$work/openbox.$attempt.log" ] || print_log openbox "$work/openbox.$attempt.log"
  } >&2
  ((attempt < attempts)) || exit 1
  stop "$wm" "$xvfb"
  wm=
  xvfb=
done
status=0
"$@" || status=$?
exit "$status"
