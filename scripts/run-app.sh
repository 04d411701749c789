#!/usr/bin/env bash
# Starts the built program. On a machine without a display it starts a virtual display and a
# private session bus first, says so, and saves a screenshot of the main window in build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/default/src/lib/velmor"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$bin" "$@"
fi
echo "No display found: starting a virtual display (Xvfb) and a private session bus."
exec bash "$root/scripts/headless-run.sh" "$bin" "$@"
