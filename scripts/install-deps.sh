#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (idempotent, quiet when all are
# present), then the npm packages of the interface and of the end-to-end tests when their lock files
# changed, with the Node that scripts/node-env.sh chooses (the pinned one of build/node where the
# system's is older than the packages ask).
# Usage: install-deps.sh [--program]   (--program: only what building, running and packaging the
# program needs: the [program] list of debian-packages.txt and the interface's npm packages)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
lists="program tests"
test_packages=1
if [[ "${1:-}" == "--program" ]]; then
  lists="program"
  test_packages=0
fi

# The package names under the [name] headers of the lists asked for.
mapfile -t wanted < <(awk -v lists=" $lists " '
  /^[[:space:]]*(#|$)/ { next }
  /^\[.*\]$/ { list = substr($0, 2, length($0) - 2); next }
  index(lists, " " list " ") { print $1 }' "$here/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    # A tool the machine already has outside of Debian's packages counts as present.
    case "$pkg" in
      nodejs) command -v node >/dev/null && continue ;;
      npm) command -v npm >/dev/null && continue ;;
    esac
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

source "$here/node-env.sh"
use_project_node
folders=(ui)
((test_packages)) && folders+=(tests/e2e)
for folder in "${folders[@]}"; do
  if [[ -f "$root/$folder/package-lock.json" ]]; then
    bash "$here/npm-install.sh" "$root/$folder"
  fi
done
