#!/usr/bin/env bash
# Starts the built program. On a machine without a display it starts a virtual display and a
# private session bus first, says so, and saves a screenshot of the main window in build/.
# Ctrl-C ends the program (and the virtual display) and the run, with exit status 0.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/default/src/lib/velmor"

# On a terminal the run is a job of its own (job control), so Ctrl-C goes to the program and its
# virtual session but not to make, which would end with the interrupt even after a clean stop.
if [[ -t 0 ]]; then set -m; fi
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  run=("$bin" "$@")
else
  echo "No display found: starting a virtual display (Xvfb) and a private session bus."
  run=(bash "$root/scripts/headless-run.sh" "$bin" "$@")
fi
"${run[@]}" && code=0 || code=$?

# 130 is the end by Ctrl-C (SIGINT), the way this run is meant to be stopped.
if ((code == 130)); then
  echo "Stopped with Ctrl-C."
  exit 0
fi
exit "$code"
