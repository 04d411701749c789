#!/usr/bin/env bash
# Installs the npm packages of one folder (npm ci) when its package-lock.json differs from the copy
# kept as node_modules/.lock-stamp: the one rule for it, used by scripts/install-deps.sh, the
# interface build (ui/CMakeLists.txt) and scripts/run-bench.sh.
#   npm-install.sh FOLDER
# A lock file that only got a newer time stamp installs nothing; the stamp is touched then, so
# that a build rule with the stamp as its output sees it up to date.
set -euo pipefail
folder="$(cd "${1:?usage: npm-install.sh FOLDER}" && pwd)"
lock="$folder/package-lock.json"
stamp="$folder/node_modules/.lock-stamp"

if [[ -f "$stamp" ]] && cmp -s "$lock" "$stamp"; then
  if [[ "$lock" -nt "$stamp" || "$folder/package.json" -nt "$stamp" ]]; then
    touch "$stamp"
  fi
  exit 0
fi
echo "Installing the npm packages of ${folder#"$(pwd)/"} (npm ci)"
(cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
cp "$lock" "$stamp"
