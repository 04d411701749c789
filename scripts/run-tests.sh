#!/usr/bin/env bash
# Builds and runs every test suite: unit and integration tests under AddressSanitizer and UBSan,
# each fuzz target once over its seed corpus, the lint checks, the interface's component tests,
# the end-to-end tests against the real program, and the Debian package built from a release build.
# Ends with one line "N passed, N failed" over all suites; exits non-zero when anything failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
results="$root/build/results"
rm -rf "$results"
mkdir -p "$results"
status=0
# CI builds the project's own code with warnings as errors; VELMOR_WERROR=ON asks for the same
# elsewhere (OFF turns it off again), and unset leaves each build folder as it was configured.
[[ ${CI:-} == true && -z ${VELMOR_WERROR:-} ]] && export VELMOR_WERROR=ON
werror=(${VELMOR_WERROR:+"-DVELMOR_WERROR=$VELMOR_WERROR"})

step() { echo; echo "== $*"; }

step "unit and integration tests (sanitizers)"
if cmake --preset asan "${werror[@]}" >/dev/null && cmake --build --preset asan; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build/asan -L 'unit|integration' --output-on-failure -j "$(nproc)" \
    --timeout 300 --output-junit "$results/native.xml" || status=1
else
  echo "native build (asan) failed"; status=1
fi

step "fuzz targets over their seed corpora"
bash "$root/scripts/run-fuzz.sh" regress "$results/fuzz.xml" || status=1

step "program build"
if cmake --preset default "${werror[@]}" >/dev/null && cmake --build --preset default; then
  built=1
else
  echo "program build failed"; status=1; built=0
fi

step "lint"
bash "$root/scripts/lint.sh" "$results/lint.xml" || status=1

if [[ -f ui/package.json ]]; then
  step "interface tests"
  # The check of the pages' commands reads the table the program build wrote.
  (cd ui && NO_COLOR=1 VELMOR_COMMAND_TABLE="$root/build/default/command_table.json" \
    npx vitest run --reporter=default --reporter=junit \
    --outputFile.junit="$results/ui.xml") || status=1
fi

if [[ $built == 1 && -f tests/e2e/package.json ]]; then
  step "end-to-end tests"
  (cd tests/e2e && VELMOR_BIN="$root/build/default/src/lib/velmor" \
    VELMOR_FAKE_TRAY_HOST="$root/build/default/tests/fakes/tray_host/velmor-fake-tray-host" \
    VELMOR_FAKE_NOTIFICATIONS="$root/build/default/tests/fakes/notification_server/velmor-fake-notifications" \
    node --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$results/e2e.xml" ./*.test.mjs) || status=1
fi

step "package (release build)"
if cmake --preset release "${werror[@]}" >/dev/null && cmake --build --preset release; then
  ctest --preset package --output-junit "$results/package.xml" || status=1
else
  echo "release build failed"; status=1
fi

echo
node "$root/scripts/count-results.mjs" "$results" || status=1
exit $status
