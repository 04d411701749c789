#!/usr/bin/env bash
# Checks the tree without building it: the C++ files against .clang-format, the program's sources
# with clang-tidy and the checked-in .clang-tidy, and ESLint and the TypeScript checker over the
# end-to-end tests and the interface. Each check is one case of a JUnit report (default
# build/results/lint.xml) and prints what it found; exits non-zero when any check failed.
# Environment: LINT_JOBS (parallel clang-tidy runs, default 3).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
report="${1:-$root/build/results/lint.xml}"
jobs="${LINT_JOBS:-$(nproc)}"
mkdir -p "$(dirname "$report")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cases="$work/cases.xml"
: >"$cases"
failures=0
count=0

xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }

# record <name> <pass|fail|skip> <output file>
record() {
  local name="$1" outcome="$2" output="$3"
  count=$((count + 1))
  {
    printf '  <testcase classname="lint" name="%s">\n' "$name"
    case "$outcome" in
      fail)
        failures=$((failures + 1))
        printf '    <failure message="%s failed">' "$name"
        tail -c 20000 "$output" | xml_escape
        printf '</failure>\n'
        ;;
      skip) printf '    <skipped message="%s"/>\n' "$(xml_escape <"$output")" ;;
    esac
    printf '  </testcase>\n'
  } >>"$cases"
}

step() { echo; echo "== lint: $*"; }

# Lint installs nothing: a check whose tool is missing fails and says what installs it.
# missing <what> <log file>
missing() {
  echo "$1 is missing: run \`make deps\` (bash scripts/install-deps.sh), then lint again" | tee "$2"
}

step "clang-format (.clang-format)"
if ! command -v clang-format >/dev/null; then
  missing "clang-format (Debian package clang-format)" "$work/format.log"
  record clang-format fail "$work/format.log"
else
  bash "$root/scripts/cpp-files.sh" | xargs clang-format --dry-run --Werror >"$work/format.log" 2>&1
  deviations="$(grep -c 'clang-format-violations' "$work/format.log")"
  if ((deviations == 0)) && ! grep -q 'error' "$work/format.log"; then
    echo "every C++ file follows .clang-format"
    record clang-format pass "$work/format.log"
  else
    grep 'clang-format-violations' "$work/format.log" | cut -d: -f1 | sort | uniq -c | sort -rn
    echo "$deviations deviations from .clang-format (make format mends them)"
    record clang-format fail "$work/format.log"
  fi
fi

# clang-tidy 16: older versions cannot read the standard library's <expected>, which libstdc++ 12
# offers only at the concepts level clang 16 implements but does not announce (so it is stated),
# and clang 16 knows C++23 as c++2b, not by g++'s name for it.
step "clang-tidy (.clang-tidy) over src/"
tidy="$(command -v run-clang-tidy-16 || true)"
if [[ -z "$tidy" ]]; then
  missing "run-clang-tidy-16 (Debian package clang-tidy-16)" "$work/tidy.log"
  record clang-tidy fail "$work/tidy.log"
else
  # The default preset's compile commands; configuring is enough, nothing is built.
  if [[ ! -f build/default/compile_commands.json ]]; then
    cmake --preset default >/dev/null
  fi
  "$tidy" -quiet -j "$jobs" -p build/default -clang-tidy-binary clang-tidy-16 \
    -extra-arg=-std=c++2b -extra-arg=-D__cpp_concepts=202002L -extra-arg=-Wno-macro-redefined \
    -header-filter="^$root/src/" "^$root/src/.*\.cpp$" >"$work/tidy.log" 2>&1
  tidy_status=$?
  # A header's finding repeats in every file that includes it; each is counted once.
  grep -E '^/.*: (warning|error): .*\[[a-z0-9.,-]+\]$' "$work/tidy.log" | sort -u >"$work/findings"
  if ((tidy_status == 0)) && [[ ! -s "$work/findings" ]]; then
    echo "no clang-tidy warnings"
    record clang-tidy pass "$work/tidy.log"
  else
    sed -E 's/.*\[([a-z0-9.,-]+)\]$/\1/' "$work/findings" | sort | uniq -c | sort -rn
    echo "$(wc -l <"$work/findings") clang-tidy findings"
    sed "s|^$root/||" "$work/findings" >"$work/tidy-summary"
    record clang-tidy fail "$work/tidy-summary"
  fi
fi

# The npm checks run with the Node that the build uses (scripts/node-env.sh), which lint does
# not install either.
source "$root/scripts/node-env.sh"
use_project_node --no-install 2>"$work/node.log" && node_ready=1 || node_ready=0

step "ESLint and the TypeScript checker over tests/e2e"
if [[ ! -d tests/e2e/node_modules ]]; then
  missing "tests/e2e/node_modules (the end-to-end tests' npm packages)" "$work/e2e.log"
  record e2e-eslint-tsc fail "$work/e2e.log"
elif ((!node_ready)); then
  tee "$work/e2e.log" <"$work/node.log"
  record e2e-eslint-tsc fail "$work/e2e.log"
elif (cd tests/e2e && npx --no-install eslint . && npx --no-install tsc -p tsconfig.json) >"$work/e2e.log" 2>&1; then
  echo "no findings"
  record e2e-eslint-tsc pass "$work/e2e.log"
else
  cat "$work/e2e.log"
  record e2e-eslint-tsc fail "$work/e2e.log"
fi

step "the interface's lint (npm run lint in ui/)"
if [[ -f ui/package.json ]] && node -e 'process.exit(require("./ui/package.json").scripts?.lint ? 0 : 1)'; then
  if [[ ! -d ui/node_modules ]]; then
    missing "ui/node_modules (the interface's npm packages)" "$work/ui.log"
    record ui-lint fail "$work/ui.log"
  elif ((!node_ready)); then
    tee "$work/ui.log" <"$work/node.log"
    record ui-lint fail "$work/ui.log"
  elif (cd ui && npm run --silent lint) >"$work/ui.log" 2>&1; then
    echo "no findings"
    record ui-lint pass "$work/ui.log"
  else
    cat "$work/ui.log"
    record ui-lint fail "$work/ui.log"
  fi
else
  echo "ui/ has no lint script yet; skipped" | tee "$work/ui.log"
  record ui-lint skip "$work/ui.log"
fi

{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<testsuites>\n<testsuite name="lint" tests="%d" failures="%d">\n' "$count" "$failures"
  cat "$cases"
  printf '</testsuite>\n</testsuites>\n'
} >"$report"
echo
echo "lint: $((count - failures)) of $count checks passed"
((failures == 0))
