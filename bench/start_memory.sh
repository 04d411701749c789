#!/usr/bin/env bash
# Cold start to first paint and idle memory (PSS of the whole process tree, WebKit's processes
# included) of the program against a bare GTK + WebKitGTK window showing the same dist/ through the
# same kind of custom scheme and the same hardware-acceleration policy (never). Both run on a
# virtual display with a private session bus, each run with fresh home and data folders. Prints
# the medians and the two ratios.
# Environment: RUNS (default 7), IDLE_SECONDS before measuring memory (default 5), VELMOR_BIN (a
# program built elsewhere; by default the default preset's build is made and used).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Everything runs inside one virtual session (display and private bus) that ends with this script.
if [[ -z "${VELMOR_VIRTUAL_SESSION:-}" ]]; then
  exec bash "$root/scripts/virtual-session.sh" -- bash "${BASH_SOURCE[0]}" "$@"
fi
runs="${RUNS:-7}"
idle="${IDLE_SECONDS:-5}"
bare_build="$root/build/bare_webview"

echo "== start-up time and idle memory against a bare web view ($runs runs each)"
program="${VELMOR_BIN:-$root/build/default/src/lib/velmor}"
if [[ -z "${VELMOR_BIN:-}" ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target velmor >/dev/null
fi
cmake -S "$root/bench/bare_webview" -B "$bare_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bare_build" >/dev/null
bare="$bare_build/bare_webview"
probe="$bare_build/paint_probe"

work="$(mktemp -d)"
cleanup() {
  # Subshells of command substitutions run this trap too; only the script itself cleans up.
  [[ $BASHPID == "$$" ]] || return 0
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export NO_AT_BRIDGE=1

# The process and all its descendants, by parent links in /proc.
tree() {
  local all=("$1") frontier=("$1") next pid child
  while ((${#frontier[@]})); do
    next=()
    for pid in "${frontier[@]}"; do
      for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
        all+=("$child")
        next+=("$child")
      done
    done
    frontier=("${next[@]}")
  done
  echo "${all[@]}"
}

pss_kib() {
  local total=0 pid value
  for pid in "$@"; do
    value="$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)"
    total=$((total + ${value:-0}))
  done
  echo "$total"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# measure <name> <command...>: one cold start; appends "ms kib processes" to $work/<name>.
measure() {
  local name="$1" run
  shift
  run="$(mktemp -d "$work/run-XXXX")"
  mkdir -p "$run"/{home,data,config,cache,runtime}
  chmod 700 "$run/runtime"
  local result pid ms members
  result="$(HOME="$run/home" XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" \
    XDG_CACHE_HOME="$run/cache" XDG_RUNTIME_DIR="$run/runtime" "$probe" Velmor 60 "$@")" || {
    echo "$name: no first paint within 60 s" >&2
    kill "${result%% *}" 2>/dev/null || true
    return 1
  }
  pid="${result%% *}"
  ms="${result##* }"
  sleep "$idle"
  read -r -a members <<<"$(tree "$pid")"
  echo "$ms $(pss_kib "${members[@]}") ${#members[@]}" >>"$work/$name"
  kill "${members[@]}" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}

for ((i = 0; i < runs; i++)); do
  # Alternate the order so neither side always starts on a warmer machine.
  if ((i % 2 == 0)); then
    measure program "$program"
    measure bare "$bare" "$root/dist" --no-acceleration
  else
    measure bare "$bare" "$root/dist" --no-acceleration
    measure program "$program"
  fi
done

start_program="$(cut -d' ' -f1 "$work/program" | median)"
start_bare="$(cut -d' ' -f1 "$work/bare" | median)"
memory_program="$(cut -d' ' -f2 "$work/program" | median)"
memory_bare="$(cut -d' ' -f2 "$work/bare" | median)"
processes_program="$(cut -d' ' -f3 "$work/program" | median)"
processes_bare="$(cut -d' ' -f3 "$work/bare" | median)"

printf '%-28s %12s %12s\n' "" "program" "bare view"
printf '%-28s %12s %12s\n' "start to first paint (ms)" "$start_program" "$start_bare"
printf '%-28s %12s %12s\n' "idle PSS of the tree (MiB)" \
  "$(awk -v k="$memory_program" 'BEGIN {printf "%.1f", k / 1024}')" \
  "$(awk -v k="$memory_bare" 'BEGIN {printf "%.1f", k / 1024}')"
printf '%-28s %12s %12s\n' "processes in the tree" "$processes_program" "$processes_bare"
awk -v a="$start_program" -v b="$start_bare" 'BEGIN {printf "start ratio:  %.2fx (goal <= 1.15x)\n", a / b}'
awk -v a="$memory_program" -v b="$memory_bare" 'BEGIN {printf "memory ratio: %.2fx (goal <= 1.10x)\n", a / b}'
