#!/usr/bin/env bash
# Builds the fuzz targets (preset `fuzz`) and runs them.
#   run-fuzz.sh search [TARGET...]   searches FUZZ_SECONDS (default 60) per target, starting from
#                                    its seed corpus; new inputs are kept in build/fuzz/corpus/,
#                                    crashing ones in build/fuzz/findings/<target>/
#   run-fuzz.sh regress [REPORT]     runs every target once over each file of its seed corpus
#                                    (no search) and writes a JUnit report (default
#                                    build/results/fuzz.xml)
# A finding becomes a file of the target's seed corpus (fuzz/corpus/<target>/) with its fix.
# Environment: FUZZ_SECONDS, FUZZ_JOBS (build jobs, default 3), VELMOR_WERROR (ON: warnings in the
# project's code fail the build).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mode="${1:-search}"
shift || true
seconds="${FUZZ_SECONDS:-60}"
bin="$root/build/fuzz/fuzz"

echo "== fuzz targets: build (clang 16, libFuzzer, AddressSanitizer, UBSan)"
werror=(${VELMOR_WERROR:+"-DVELMOR_WERROR=$VELMOR_WERROR"})
if ! { cmake --preset fuzz "${werror[@]}" >/dev/null && cmake --build --preset fuzz -j "${FUZZ_JOBS:-3}"; }; then
  echo "the fuzz build failed"
  build_failed=1
else
  build_failed=0
fi

# Every fuzz/<name>_fuzz.cpp is a target.
targets=()
for source in fuzz/*_fuzz.cpp; do
  name="$(basename "$source" _fuzz.cpp)"
  targets+=("$name")
done

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# libFuzzer reports leaks (-detect_leaks=1 by default); what libraries keep is listed once.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

case "$mode" in
  search)
    ((build_failed == 0)) || exit 1
    (($#)) && targets=("$@")
    status=0
    for name in "${targets[@]}"; do
      corpus="$root/build/fuzz/corpus/$name"
      findings="$root/build/fuzz/findings/$name"
      mkdir -p "$corpus" "$findings"
      echo
      echo "== fuzz: $name for ${seconds} s"
      dict=()
      [[ -f "fuzz/dict/$name.dict" ]] && dict=(-dict="fuzz/dict/$name.dict")
      # The seed corpus is read, new inputs go to the working corpus only.
      "$bin/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$name" >"$root/build/fuzz/$name.log" 2>&1
      code=$?
      grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|stat::peak_rss_mb)' \
        "$root/build/fuzz/$name.log" | tail -6
      if ((code != 0)); then
        status=1
        echo "$name: a finding (log build/fuzz/$name.log):"
        ls "$findings"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$root/build/fuzz/$name.log" | head -5
      fi
    done
    exit $status
    ;;
  regress)
    report="${1:-$root/build/results/fuzz.xml}"
    mkdir -p "$(dirname "$report")"
    cases=""
    failures=0
    for name in "${targets[@]}"; do
      echo
      echo "== fuzz regression: $name over fuzz/corpus/$name"
      log="$root/build/fuzz/$name-regress.log"
      mkdir -p "$(dirname "$log")"
      mapfile -t inputs < <(find "fuzz/corpus/$name" -type f | sort)
      if ((build_failed)); then
        echo "not built" >"$log"
        code=1
      elif ((${#inputs[@]} == 0)); then
        echo "no seed corpus" >"$log"
        code=1
      else
        "$bin/${name}_fuzz" -runs=1 "${inputs[@]}" >"$log" 2>&1
        code=$?
      fi
      if ((code == 0)); then
        echo "${#inputs[@]} inputs, no finding"
        cases+="  <testcase classname=\"fuzz\" name=\"$name\"></testcase>"$'\n'
      else
        failures=$((failures + 1))
        tail -n 30 "$log"
        body="$(tail -c 20000 "$log" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g')"
        cases+="  <testcase classname=\"fuzz\" name=\"$name\"><failure message=\"$name: a corpus input fails\">$body</failure></testcase>"$'\n'
      fi
    done
    {
      printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites>\n'
      printf '<testsuite name="fuzz regression" tests="%d" failures="%d">\n' "${#targets[@]}" "$failures"
      printf '%s' "$cases"
      printf '</testsuite>\n</testsuites>\n'
    } >"$report"
    ((failures == 0))
    ;;
  *)
    echo "usage: run-fuzz.sh search [TARGET...] | regress [REPORT]" >&2
    exit 2
    ;;
esac
