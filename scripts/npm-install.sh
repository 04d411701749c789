#!/usr/bin/env bash
# Installs the npm packages of one folder (npm ci) when its package-lock.json, or the Node that
# runs npm, differs from the ones named in node_modules/.lock-stamp: the one rule for it, used by
# scripts/install-deps.sh, the interface build (ui/CMakeLists.txt), scripts/run-bench.sh and the
# Node that scripts/node-env.sh brings. It installs with the node and npm first on PATH; the
# project's callers run it through scripts/node-env.sh.
#   npm-install.sh FOLDER
# The stamp is a line naming that Node, then a copy of the lock file: npm leaves out the optional
# packages whose engines or system the Node does not fit, so another Node installs anew. A lock
# file that only got a newer time stamp installs nothing; the stamp is touched then, so that a
# build rule with the stamp as its output sees it up to date.
set -euo pipefail
folder="$(cd "${1:?usage: npm-install.sh FOLDER}" && pwd)"
lock="$folder/package-lock.json"
stamp="$folder/node_modules/.lock-stamp"

stamp_text() {
  node -p '`node ${process.version} ${process.platform}-${process.arch}`'
  cat "$lock"
}

if [[ -f "$stamp" ]] && cmp -s <(stamp_text) "$stamp"; then
  if [[ "$lock" -nt "$stamp" || "$folder/package.json" -nt "$stamp" ]]; then
    touch "$stamp"
  fi
  exit 0
fi
echo "Installing the npm packages of ${folder#"$(pwd)/"} (npm ci)"
(cd "$folder" && npm ci --no-audit --no-fund --no-progress --loglevel=error)
stamp_text >"$stamp"
