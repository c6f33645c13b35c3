#!/usr/bin/env bash
# Runs a test program as a desktop runs the program: on a virtual X display
# of its own (1366x768) with openbox managing its windows, all of it held to
# one core (the program's own threads, the X server and the window manager
# take turns there).
#   with_window_manager.sh <program> [arguments...]
# The program starts once openbox manages the display; it fails with the
# cause when openbox does not come up.
set -euo pipefail
for tool in xvfb-run openbox xprop taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)" >&2; exit 1; }
done
# Display numbers searched from one of this script's own, so that test
# programs started side by side rarely race for the same one.
display=$((100 + $$ % 800))
# One of the cores this script may run on ("0-3,6"), picked by its id.
cores=()
IFS=, read -ra ranges <<<"$(taskset -cp $$ | sed 's/.*: //')"
for range in "${ranges[@]}"; do
  for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cores+=("$c"); done
done
core=${cores[$(($$ % ${#cores[@]}))]}
# Under the leak checker: libdbus keeps a buffer when no session bus answers
# the X platform; that is the system library's, not the program's.
suppressions=$(mktemp)
trap 'rm -f "$suppressions"' EXIT
echo "leak:libdbus-1.so" >"$suppressions"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"
# The test program starts only once openbox has taken the display: a window
# mapped while openbox is still starting is, in about half of the runs, never
# framed. Openbox selects the root window's structure events before it names
# its check window in the root's _NET_SUPPORTING_WM_CHECK (and that window's
# own property names itself), so from then on it frames every window mapped.
# Openbox's own messages (its session and theme) are left out of the test's
# output, but kept for the message when it does not come up.
taskset -c "$core" xvfb-run -a -n "$display" -s "-screen 0 1366x768x24" \
  sh -c 'wm_log=$(mktemp)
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
exit "$status"' with_window_manager "$@"
