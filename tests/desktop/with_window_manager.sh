#!/usr/bin/env bash
# Runs a test program as a desktop runs the program: on a virtual X display
# of its own (1366x768) with openbox managing its windows, all of it held to
# one core (the program's own threads, the X server and the window manager
# take turns there).
#   with_window_manager.sh <program> [arguments...]
# The program starts once openbox manages the display; it fails with the
# cause when the X server or openbox does not come up.
set -euo pipefail
for tool in Xvfb xauth mcookie openbox xprop taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 1; }
done
# One of the cores this script may run on ("0-3,6"), picked by its id.
cores=()
IFS=, read -ra ranges <<<"$(taskset -cp $$ | sed 's/.*: //')"
for range in "${ranges[@]}"; do
  for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cores+=("$c"); done
done
core=${cores[$(($$ % ${#cores[@]}))]}
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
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
mkfifo "$work/display"
taskset -c "$core" Xvfb -displayfd 3 -auth "$work/authority" -nolisten tcp -screen 0 1366x768x24 \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
number=
read -r -t "${X_SERVER_START_SECONDS:-30}" number <"$work/display" || true
if [ -z "$number" ]; then
  echo "with_window_manager: the X server did not come up:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$work/authority" add ":$number" . "$cookie"
export DISPLAY=":$number" XAUTHORITY="$work/authority"
# The test program starts only once openbox has taken the display: a window
# mapped while openbox is still starting is, in about half of the runs, never
# framed. Openbox selects the root window's structure events before it names
# its check window in the root's _NET_SUPPORTING_WM_CHECK (and that window's
# own property names itself), so from then on it frames every window mapped.
# Openbox's own messages (its session and theme) are left out of the test's
# output, but kept for the message when it does not come up.
status=0
taskset -c "$core" sh -c 'wm_log=$(mktemp)
openbox --sm-disable >"$wm_log" 2>&1 & wm=$!
wm_check() {
  xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n "s/.*window id # \(0x[0-9a-f]*\).*/\1/p"
}
seconds=${WINDOW_MANAGER_START_SECONDS:-30}
deadline=$(($(date +%s) + seconds))
while :; do
  check=$(wm_check)
  if [ -n "$check" ] &&
    xprop -id "$check" -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $check\$"; then
    break
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "with_window_manager: openbox ended before it took display $DISPLAY:" >&2
    cat "$wm_log" >&2
    rm -f "$wm_log"
    exit 1
  fi
  if [ "$(date +%s)" -ge "$deadline" ]; then
    echo "with_window_manager: openbox did not take display $DISPLAY within $seconds s (no _NET_SUPPORTING_WM_CHECK on the root window):" >&2
    cat "$wm_log" >&2
    kill "$wm" 2>/dev/null
    rm -f "$wm_log"
    exit 1
  fi
  # Polled: openbox tells no one when it is ready.
  sleep 0.02
done
rm -f "$wm_log"
"$@"; status=$?
kill "$wm" 2>/dev/null
exit "$status"' with_window_manager "$@" || status=$?
exit "$status"
