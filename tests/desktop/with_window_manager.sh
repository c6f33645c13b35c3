#!/usr/bin/env bash
# Runs a test program as a desktop runs the program: on a virtual X display
# of its own (1366x768) with openbox managing its windows, all of it held to
# one core (the program's own threads, the X server and the window manager
# take turns there).
#   with_window_manager.sh <program> [arguments...]
# The program waits for the window manager to frame its first window.
set -euo pipefail
for tool in xvfb-run openbox taskset; do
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
# Openbox's own messages (its session and theme) are left out of the test's output.
taskset -c "$core" xvfb-run -a -n "$display" -s "-screen 0 1366x768x24" \
  sh -c 'openbox --sm-disable >/dev/null 2>&1 & wm=$!
"$@"; status=$?
kill "$wm" 2>/dev/null
exit "$status"' with_window_manager "$@"
