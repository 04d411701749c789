#!/usr/bin/env bash
# Starts the built program. On a machine without a display it starts a virtual display and a
# private session bus first, says so, and saves a screenshot of the main window in build/.
# Ctrl-C ends the program (and the virtual display) and the run, with exit status 0.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/default/src/startup/velmor"

# On a terminal the run is a job of its own (job control), so Ctrl-C goes to the program and its
# virtual session but not to make, which would end with the interrupt even after a clean stop.
# A job outlives this script, which is all that make signals on SIGTERM, so it watches the script
# and ends itself with it.
in_job=()
if [[ -t 0 ]]; then
  set -m
  in_job=(bash -c '(while kill -0 "$1" 2>/dev/null; do sleep 1; done; kill -TERM 0) & shift; exec "$@"'
    job $$)
fi
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  run=("$bin" "$@")
else
  echo "No display found: starting a virtual display (Xvfb) and a private session bus."
  run=(bash "$root/scripts/headless-run.sh" "$bin" "$@")
fi
# Ctrl-C ends the program, and this script goes on to say so. Bash takes a job's end by Ctrl-C for
# an interrupt of its own: untrapped it would stop here with status 130, and it would cut short a
# list (`run && ... || ...`), so the program is a command of its own.
trap : INT
set +e
"${in_job[@]}" "${run[@]}"
code=$?
set -e

# 130 is the end by Ctrl-C (SIGINT), the way this run is meant to be stopped.
if ((code == 130)); then
  echo "Stopped with Ctrl-C."
  exit 0
fi
exit "$code"
