#!/usr/bin/env bash
# Builds and runs every test suite: unit and integration tests under AddressSanitizer and UBSan,
# each fuzz target once over its seed corpus, the lint checks, the interface's component tests,
# the end-to-end tests against the real program, the Debian package built from a release build
# and, in CI, `make run` on a stock Debian 12 root (scripts/stock-debian-check.sh).
# Ends with one line "N passed, N failed" over all suites, in which a build or a suite that failed
# without a report of its failures counts as a failed case of its own; exits non-zero exactly when
# that line counts a failure.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
results="$root/build/results"
rm -rf "$results"
mkdir -p "$results"
# CI builds the project's own code with warnings as errors; VELMOR_WERROR=ON asks for the same
# elsewhere (OFF turns it off again), and unset leaves each build folder as it was configured.
[[ ${CI:-} == true && -z ${VELMOR_WERROR:-} ]] && export VELMOR_WERROR=ON
werror=(${VELMOR_WERROR:+"-DVELMOR_WERROR=$VELMOR_WERROR"})

step() { echo; echo "== $*"; }

# Node runs the interface's tests, the end-to-end tests and the summary: the one that
# scripts/node-env.sh chooses. Should none fit, the steps that need it fail and are counted.
source "$root/scripts/node-env.sh"
use_project_node || echo "no Node that fits the npm packages; the steps that run Node will fail"

# run_step <name> <report file in $results, or ""> <command...>
# Runs the command and notes its name, exit status and report in $results/steps.tsv, from which
# count-results.mjs counts a failure that the report does not show (or a missing report).
run_step() {
  local name="$1" report="$2" code
  shift 2
  "$@" && code=0 || code=$?
  printf '%s\t%s\t%s\n' "$name" "$code" "$report" >>"$results/steps.tsv"
  return "$code"
}

# build <preset> [cmake settings...]: the whole tree of a preset, the program, the tests, the fakes
# and the benchmarks it enables.
build() {
  local preset="$1"
  shift
  if ! { cmake --preset "$preset" "${werror[@]}" "$@" >/dev/null && cmake --build --preset "$preset"; }; then
    echo "build ($preset) failed"
    return 1
  fi
}

native_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build/asan -L 'unit|integration' --output-on-failure -j "$(nproc)" \
    --timeout 300 --output-junit "$results/native.xml"
}

# The check of the pages' commands reads the table the program build wrote.
interface_tests() {
  (cd ui && NO_COLOR=1 VELMOR_COMMAND_TABLE="$root/build/default/command_table.json" \
    npx vitest run --reporter=default --reporter=junit \
    --outputFile.junit="$results/ui.xml")
}

# Runs against the program and the fakes (tray host, notification server) of the default tree.
end_to_end_tests() {
  (cd tests/e2e && VELMOR_BIN="$root/build/default/src/startup/velmor" \
    VELMOR_FAKE_TRAY_HOST="$root/build/default/tests/fakes/tray_host/velmor-fake-tray-host" \
    VELMOR_FAKE_NOTIFICATIONS="$root/build/default/tests/fakes/notification_server/velmor-fake-notifications" \
    node --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$results/e2e.xml" ./*.test.mjs)
}

step "unit and integration tests (sanitizers)"
if run_step "build: asan" "" build asan; then
  run_step "unit and integration tests" native.xml native_tests
fi

step "fuzz targets over their seed corpora"
run_step "fuzz targets" fuzz.xml bash "$root/scripts/run-fuzz.sh" regress "$results/fuzz.xml"

step "program build"
# The default preset leaves out the tests and the benchmarks when their libraries are missing;
# here they are required, so that a machine without one fails instead of skipping them.
run_step "build: default" "" build default -DVELMOR_BUILD_TESTS=ON -DVELMOR_BUILD_BENCH=ON &&
  built=1 || built=0

step "lint"
run_step "lint" lint.xml bash "$root/scripts/lint.sh" "$results/lint.xml"

if [[ -f ui/package.json ]]; then
  step "interface tests"
  run_step "interface tests" ui.xml interface_tests
fi

if [[ $built == 1 && -f tests/e2e/package.json ]]; then
  step "end-to-end tests"
  run_step "end-to-end tests" e2e.xml end_to_end_tests
fi

step "package (release build)"
if run_step "build: release" "" build release; then
  run_step "package" package.xml ctest --preset package --output-junit "$results/package.xml"
fi

# `make run` from a fresh clone on a stock Debian 12 root (about 20 minutes): in CI, or when
# VELMOR_STOCK_CHECK=1 asks for it.
if [[ ${CI:-} == true || ${VELMOR_STOCK_CHECK:-} == 1 ]]; then
  step "make run on a stock Debian 12 root"
  run_step "stock Debian 12: make run" stock-debian.xml \
    bash "$root/scripts/stock-debian-check.sh" run "$results/stock-debian.xml"
fi

echo
node "$root/scripts/count-results.mjs" "$results"
