#!/usr/bin/env bash
# The C++ files of the tree that follow .clang-format, one per line: the one list that
# `make format` rewrites and scripts/lint.sh checks.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files '*.cpp' '*.hpp' '*.h' '*.cc'
