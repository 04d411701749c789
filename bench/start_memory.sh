#!/usr/bin/env bash
# Cold start to first paint and idle memory (PSS of the whole process tree, WebKit's processes
# included) of the program against a bare GTK + WebKitGTK window showing the same dist/ through the
# same kind of custom scheme and the same hardware-acceleration policy (never). Both run on a
# virtual display with a private session bus, each run with fresh home and data folders. Prints
# the medians and the two ratios.
# Then the program's memory while its main window is closed to the tray: one second after the close
# (the page still kept) and once the hidden page has been given back; and the same with a word
# typed into the words screen, whose page is kept. Last, the idle wake-ups of
# each process tree over WAKE_SECONDS: the voluntary and involuntary context switches of every
# thread.
# Environment: RUNS (default 7), IDLE_SECONDS before measuring memory (default 5), WAKE_SECONDS
# (default 30), VELMOR_BIN (a program built elsewhere; by default the default preset's build is made
# and used).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Everything runs inside one virtual session (display and private bus) that ends with this script.
if [[ -z "${VELMOR_VIRTUAL_SESSION:-}" ]]; then
  exec bash "$root/scripts/virtual-session.sh" -- bash "${BASH_SOURCE[0]}" "$@"
fi
runs="${RUNS:-7}"
idle="${IDLE_SECONDS:-5}"
wake_seconds="${WAKE_SECONDS:-30}"
# The program gives back a hidden page's memory 5 s after the close; a little more for it to settle.
hidden_settle=8
bare_build="$root/build/bare_webview"

echo "== start-up time and idle memory against a bare web view ($runs runs each)"
program="${VELMOR_BIN:-$root/build/default/src/startup/velmor}"
cmake --preset default >/dev/null
if [[ -z "${VELMOR_BIN:-}" ]]; then
  cmake --build --preset default --target velmor >/dev/null
fi
# A notification area, so that closing the main window hides it in the tray as on a desktop
# (without one the program minimises the window instead).
cmake --build --preset default --target velmor-fake-tray-host >/dev/null
tray_host="$root/build/default/tests/fakes/tray_host/velmor-fake-tray-host"
cmake -S "$root/bench/bare_webview" -B "$bare_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bare_build" >/dev/null
bare="$bare_build/bare_webview"
probe="$bare_build/paint_probe"

work="$(mktemp -d)"
cleanup() {
  # Subshells of command substitutions run this trap too; only the script itself cleans up.
  [[ $BASHPID == "$$" ]] || return 0
  # The end of its input ends the tray host.
  [[ -n "${tray_input:-}" ]] && exec {tray_input}>&-
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The tray host lives as long as its standard input stays open, for the whole script.
exec {tray_input}> >(exec "$tray_host" >"$work/tray.log")
for ((wait_ms = 0; wait_ms < 10000; wait_ms += 50)); do
  grep -q '"ready":true' "$work/tray.log" 2>/dev/null && break
  sleep 0.05
done
grep -q '"ready":true' "$work/tray.log" || { echo "the tray host did not start" >&2; exit 1; }

export NO_AT_BRIDGE=1
# The measured program never reaches the maker's service: a loopback port where nothing listens.
export VELMOR_SERVICE_HOST=127.0.0.1:9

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

# "tid switches" of every thread of the tree of `pid`: its voluntary and involuntary context
# switches so far.
thread_switches() {
  local members pid
  read -r -a members <<<"$(tree "$1")"
  for pid in "${members[@]}"; do
    awk 'FNR == 1 {split(FILENAME, part, "/"); tid = part[5]}
         /^(voluntary|nonvoluntary)_ctxt_switches:/ {n[tid] += $2}
         END {for (t in n) print t, n[t]}' /proc/"$pid"/task/*/status 2>/dev/null || true
  done
}

# Wake-ups of the tree of `pid` over the next $wake_seconds seconds, sampled every second so that
# threads that start or end meanwhile are counted too (a thread that starts counts from its start;
# one that ends loses at most its last second).
wakeups() {
  local second
  thread_switches "$1" >"$work/switches.0"
  for ((second = 1; second <= wake_seconds; second++)); do
    sleep 1
    thread_switches "$1" >"$work/switches.$second"
  done
  for ((second = 1; second <= wake_seconds; second++)); do
    awk 'NR == FNR {before[$1] = $2; next} {n += $2 - ($1 in before ? before[$1] : 0)}
         END {print n + 0}' "$work/switches.$((second - 1))" "$work/switches.$second"
  done | awk '{n += $1} END {print n}'
}

# Asks the program's main window to close, as a window manager's close button does.
close_main_window() {
  local id
  id="$(xwininfo -root -children | awk '$2 == "\"Velmor\":" {print $1; exit}')"
  [[ -n "$id" ]] && python3 "$root/tests/e2e/window_message.py" close "$id"
}

# Types a word into the field "Word" of the words screen (the fourth Tab reaches it), as a user would.
type_into_main_window() {
  local id
  id="$(xwininfo -root -children | awk '$2 == "\"Velmor\":" {print $1; exit}')"
  [[ -n "$id" ]] && xdotool windowfocus --sync "$id" key --delay 40 Tab Tab Tab Tab type --delay 30 hello
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# measure <name> <command...>: one cold start; appends "ms kib processes" to $work/<name>, and for the
# program (names program and typed, the latter with a word typed first) the memory hidden.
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
  local line="$ms $(pss_kib "${members[@]}") ${#members[@]}"
  if [[ "$name" == program || "$name" == typed ]]; then
    [[ "$name" == typed ]] && type_into_main_window
    close_main_window
    sleep 1
    read -r -a members <<<"$(tree "$pid")"
    line+=" $(pss_kib "${members[@]}")"
    sleep "$hidden_settle"
    read -r -a members <<<"$(tree "$pid")"
    line+=" $(pss_kib "${members[@]}") ${#members[@]}"
  fi
  echo "$line" >>"$work/$name"
  kill "${members[@]}" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}

for ((i = 0; i < runs; i++)); do
  # Alternate the order so neither side always starts on a warmer machine.
  if ((i % 2 == 0)); then
    measure program "$program"
    measure typed "$program"
    measure bare "$bare" "$root/dist" --no-acceleration
  else
    measure bare "$bare" "$root/dist" --no-acceleration
    measure typed "$program"
    measure program "$program"
  fi
done

start_program="$(cut -d' ' -f1 "$work/program" | median)"
start_bare="$(cut -d' ' -f1 "$work/bare" | median)"
memory_program="$(cut -d' ' -f2 "$work/program" | median)"
memory_bare="$(cut -d' ' -f2 "$work/bare" | median)"
processes_program="$(cut -d' ' -f3 "$work/program" | median)"
processes_bare="$(cut -d' ' -f3 "$work/bare" | median)"
hidden_kept="$(cut -d' ' -f4 "$work/program" | median)"
hidden_given_back="$(cut -d' ' -f5 "$work/program" | median)"
processes_hidden="$(cut -d' ' -f6 "$work/program" | median)"
typed_given_back="$(cut -d' ' -f5 "$work/typed" | median)"
processes_typed="$(cut -d' ' -f6 "$work/typed" | median)"
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

printf '%-28s %12s %12s\n' "" "program" "bare view"
printf '%-28s %12s %12s\n' "start to first paint (ms)" "$start_program" "$start_bare"
printf '%-28s %12s %12s\n' "idle PSS of the tree (MiB)" \
  "$(awk -v k="$memory_program" 'BEGIN {printf "%.1f", k / 1024}')" \
  "$(awk -v k="$memory_bare" 'BEGIN {printf "%.1f", k / 1024}')"
printf '%-28s %12s %12s\n' "processes in the tree" "$processes_program" "$processes_bare"
awk -v a="$start_program" -v b="$start_bare" 'BEGIN {printf "start ratio:  %.2fx (goal <= 1.15x)\n", a / b}'
awk -v a="$memory_program" -v b="$memory_bare" 'BEGIN {printf "memory ratio: %.2fx (goal <= 1.10x)\n", a / b}'

echo
echo "== memory with the main window closed to the tray (medians of $runs runs)"
printf '%-44s %10s %10s\n' "" "PSS (MiB)" "processes"
printf '%-44s %10s %10s\n' "bare web view showing the page" "$(mib "$memory_bare")" "$processes_bare"
printf '%-44s %10s %10s\n' "program shown" "$(mib "$memory_program")" "$processes_program"
printf '%-44s %10s %10s\n' "program hidden 1 s (page kept: before)" "$(mib "$hidden_kept")" ""
printf '%-44s %10s %10s\n' "program hidden ${hidden_settle} s (page given back: after)" \
  "$(mib "$hidden_given_back")" "$processes_hidden"
printf '%-44s %10s %10s\n' "program hidden ${hidden_settle} s, a word typed (page kept)" \
  "$(mib "$typed_given_back")" "$processes_typed"
awk -v a="$hidden_kept" -v b="$memory_bare" 'BEGIN {printf "hidden ratio before: %.2fx of the bare web view\n", a / b}'
awk -v a="$hidden_given_back" -v b="$memory_bare" 'BEGIN {printf "hidden ratio after:  %.2fx of the bare web view (goal <= 0.80x)\n", a / b}'
awk -v a="$typed_given_back" -v b="$memory_bare" 'BEGIN {printf "hidden ratio with a word typed: %.2fx of the bare web view\n", a / b}'

echo
echo "== idle wake-ups of the process tree over ${wake_seconds} s (context switches of every thread)"
start_for_wakeups() {
  local run result
  run="$(mktemp -d "$work/run-XXXX")"
  mkdir -p "$run"/{home,data,config,cache,runtime}
  chmod 700 "$run/runtime"
  result="$(HOME="$run/home" XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" \
    XDG_CACHE_HOME="$run/cache" XDG_RUNTIME_DIR="$run/runtime" "$probe" Velmor 60 "$@")" || return 1
  echo "${result%% *}"
}
stop_tree() {
  local members
  read -r -a members <<<"$(tree "$1")"
  kill "${members[@]}" 2>/dev/null || true
  while kill -0 "$1" 2>/dev/null; do sleep 0.05; done
}
pid="$(start_for_wakeups "$program")"
sleep "$idle"
wake_shown="$(wakeups "$pid")"
close_main_window
sleep "$hidden_settle"
wake_hidden="$(wakeups "$pid")"
stop_tree "$pid"
pid="$(start_for_wakeups "$bare" "$root/dist" --no-acceleration)"
sleep "$idle"
wake_bare="$(wakeups "$pid")"
stop_tree "$pid"
printf '%-28s %12s %12s\n' "" "wake-ups" "per second"
for row in "program shown:$wake_shown" "program hidden:$wake_hidden" "bare web view:$wake_bare"; do
  printf '%-28s %12s %12s\n' "${row%%:*}" "${row##*:}" \
    "$(awk -v n="${row##*:}" -v s="$wake_seconds" 'BEGIN {printf "%.1f", n / s}')"
done
