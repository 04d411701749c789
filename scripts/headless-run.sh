#!/usr/bin/env bash
# Runs the program on a virtual display (Xvfb) with a private session bus, saves a screenshot of
# the main window to build/screenshot-main.png after its first paint, and keeps running until
# Ctrl-C; with CI=true or VELMOR_SCREENSHOT_ONLY=1 it ends after the screenshot.
# Usage: headless-run.sh <program> [arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
program="$1"
shift

# Run inside a virtual session (display and private bus), which ends when this script does.
if [[ -z "${VELMOR_VIRTUAL_SESSION:-}" ]]; then
  exec bash "$here/virtual-session.sh" -- bash "${BASH_SOURCE[0]}" "$program" "$@"
fi
display="$DISPLAY"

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

echo "Virtual display $display and a private session bus are running; starting $(basename "$program")."

NO_AT_BRIDGE=1 "$program" "$@" &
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
