#!/usr/bin/env bash
# Runs the program on a virtual display (Xvfb) with a private session bus, saves a screenshot of
# the main window to build/screenshot-main.png after its first paint, and keeps running until
# Ctrl-C; with CI=true or VELMOR_SCREENSHOT_ONLY=1 it ends after the screenshot.
# Usage: headless-run.sh <program> [arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$1"
shift
screenshot="$root/build/screenshot-main.png"
work="$(mktemp -d)"
pids=()

cleanup() {
  # Subshells of command substitutions run this trap too; only the script itself cleans up.
  [[ $BASHPID == "$$" ]] || return 0
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid="${pids[i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $2 seconds for file $1 to hold a line.
wait_for_line() {
  local deadline=$((SECONDS + $2))
  until [[ -s "$1" ]] && grep -q . "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_line "$work/display" 30 || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=":$(head -n1 "$work/display")"

# A bus of our own without service activation, so nothing of the desktop starts by accident.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus" 2>/dev/null &
pids+=($!)
wait_for_line "$work/bus" 30 || { echo "dbus-daemon did not start"; exit 1; }
bus="$(head -n1 "$work/bus")"
echo "Virtual display $display and a private session bus are running; starting $(basename "$program")."

DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus" NO_AT_BRIDGE=1 "$program" "$@" &
app=$!
pids+=("$app")

# The main window exists once a window titled Velmor is mapped; it has painted once its image
# holds more than a handful of colours. The window is cut from the screen's image, since the web
# view may draw through a surface that the window's own image does not show.
geometry=""
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" && code=0 || code=$?
    echo "The program ended with exit code $code before its window appeared."
    exit "$code"
  fi
  if [[ -z "$geometry" ]]; then
    geometry="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null |
      awk '/"Velmor": \(/ {print $(NF-1); exit}')"
  fi
  if [[ -n "$geometry" ]] &&
    DISPLAY="$display" import -window root -crop "$geometry" +repage "$work/shot.png" 2>/dev/null; then
    colours="$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)"
    if ((colours > 16)); then
      mkdir -p "$(dirname "$screenshot")"
      mv "$work/shot.png" "$screenshot"
      echo "Saved a screenshot of the main window to ${screenshot#"$root"/}."
      break
    fi
  fi
  sleep 0.25
done
[[ -f "$screenshot" ]] || echo "No painted main window within 60 seconds; no screenshot saved."

if [[ "${CI:-}" == "true" || "${VELMOR_SCREENSHOT_ONLY:-}" == "1" ]]; then
  exit 0
fi
echo "The program runs on the virtual display; press Ctrl-C to stop it."
wait "$app" && code=0 || code=$?
exit "$code"
