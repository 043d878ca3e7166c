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
start_xvfb() {
  rm -f "$work/display" && mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  server=$!
  pids+=("$server")
  display=""
  read -r -t 120 display <"$work/display" || true
  [ -n "$display" ]
}

# Tests activate dialogs through the window manager, so it must be up before they start.
# Each probe is bounded: a busy display once held xprop for good.
wm_up() { timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
start_wm() {
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  pids+=("$wm")
  local deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ] && kill -0 "$wm" 2>/dev/null; do
    wm_up && return 0
    sleep 0.1
  done
  return 1
}

# On a starved machine Xvfb's keymap compiler can fail, before or just after the server announces
# itself; the display is then started again, with what the server and the window manager said.
ready=""
for attempt in 1 2 3; do
  if start_xvfb; then
    export DISPLAY=":$display"
    start_wm && { ready=1; break; }
    echo "with-display: the window manager did not come up on :$display (attempt $attempt):" >&2
    cat "$work/openbox.log" >&2
    kill "$wm" 2>/dev/null || true
  fi
  echo "with-display: Xvfb said (attempt $attempt):" >&2
  cat "$work/xvfb.log" >&2
  kill "$server" 2>/dev/null || true
done
[ -n "$ready" ] || { echo "the virtual display did not start" >&2; exit 1; }

# A runtime folder of this display's own: the accessibility bus a test starts keeps its socket there,
# apart from those of other displays on the machine.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# CI machines have no session bus; the web view's notifications want one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$work/bus" 5>"$work/bus.pid"
  pids+=("$(cat "$work/bus.pid")")
  export DBUS_SESSION_BUS_ADDRESS="$(cat "$work/bus")"
fi

"$@"
