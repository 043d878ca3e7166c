#!/usr/bin/env bash
# Runs a command on a fresh virtual display (Xvfb 1920x1080, openbox, a session bus), then stops them.
#   tests/e2e/with-display.sh COMMAND [ARGS...]
set -euo pipefail
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" INT TERM

# Xvfb picks a free display number itself and writes it to the given descriptor once it serves it;
# the read waits for that line (a busy machine may take many seconds), or for Xvfb to end without one.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
read -r -t 120 display <"$work/display" || true
[ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# Each probe is bounded: a busy display once held xprop for good.
for _ in $(seq 100); do timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

# CI machines have no session bus; the web view's notifications want one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$work/bus" 5>"$work/bus.pid"
  pids+=("$(cat "$work/bus.pid")")
  export DBUS_SESSION_BUS_ADDRESS="$(cat "$work/bus")"
fi

"$@"
