#!/usr/bin/env bash
# Runs one command with the project's Node and npm (scripts/node-env.sh): the system's where it fits
# what the npm packages ask, else the pinned one of build/node. The interface build's steps
# (ui/CMakeLists.txt) and the tests that CMake runs with Node go through it.
#   with-node.sh COMMAND [ARGUMENTS...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/node-env.sh"
use_project_node
exec "$@"
