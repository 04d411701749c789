#!/usr/bin/env bash
# A virtual desktop session: a virtual display (Xvfb) and a private session bus (dbus-daemon with
# scripts/session-bus.conf), used by `make run` on machines without a display, the benchmarks and
# the end-to-end tests. Both are stopped and their folder removed when the session ends.
#
# Usage: virtual-session.sh [--keyring] [-- command [arguments...]]
#   With a command: runs it with DISPLAY, DBUS_SESSION_BUS_ADDRESS and VELMOR_VIRTUAL_SESSION=1
#   exported, then ends the session and exits with the command's exit code.
#   Without one: prints "DISPLAY=..." and "DBUS_SESSION_BUS_ADDRESS=..." lines and then "ready",
#   and keeps the session until its standard input ends or it gets SIGTERM or SIGINT (so a parent
#   holding a pipe to it cannot leave the session behind, even when the parent is killed).
#   --keyring: also a Secret Service on the bus (gnome-keyring-daemon with a fresh login keyring,
#   unlocked, kept in the session's folder), for tests of the stored sign-in.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bus_config="$here/session-bus.conf"

keyring=0
while (($#)); do
  case "$1" in
    --keyring) keyring=1; shift ;;
    --) shift; break ;;
    -h | --help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "virtual-session.sh: unknown option $1 (a command follows --)" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-session-XXXXXX")"
pids=()
cleanup() {
  # Subshells of command substitutions run this trap too; only the script itself cleans up.
  [[ $BASHPID == "$$" ]] || return 0
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Waits up to $2 seconds for file $1 to hold a whole line; fails early when process $3 has ended.
wait_for_line() {
  local deadline=$((SECONDS + $2))
  until (($(wc -l <"$1") > 0)); do
    kill -0 "$3" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" </dev/null &
pids+=($!)
if ! wait_for_line "$work/display" 30 "${pids[-1]}"; then
  echo "virtual-session.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(head -n1 "$work/display")"

mkdir "$work/bus"
# dbus-daemon complains on stderr when it may not raise its file limit; that is harmless here.
dbus-daemon --config-file="$bus_config" --address="unix:dir=$work/bus" --nofork --nopidfile \
  --print-address=3 3>"$work/address" 2>"$work/bus.log" </dev/null &
pids+=($!)
if ! wait_for_line "$work/address" 30 "${pids[-1]}"; then
  echo "virtual-session.sh: dbus-daemon did not start:" >&2
  cat "$work/bus.log" >&2
  exit 1
fi
address="$(head -n1 "$work/address")"

if ((keyring)); then
  # Its own data folder, so the keyring is fresh and the user's own is never touched; the
  # password on its input (random, used once and forgotten) creates the login keyring unlocked.
  mkdir -p "$work/keyring/data" "$work/keyring/runtime"
  chmod 700 "$work/keyring/runtime"
  head -c 24 /dev/urandom | base64 | tr -d '\n' | DBUS_SESSION_BUS_ADDRESS="$address" HOME="$work/keyring" \
    XDG_DATA_HOME="$work/keyring/data" XDG_RUNTIME_DIR="$work/keyring/runtime" \
    gnome-keyring-daemon --foreground --components=secrets --unlock >"$work/keyring.log" 2>&1 &
  pids+=($!)
  deadline=$((SECONDS + 30))
  until DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
    --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null || ((SECONDS >= deadline)); then
      echo "virtual-session.sh: gnome-keyring-daemon did not start:" >&2
      cat "$work/keyring.log" >&2
      exit 1
    fi
    sleep 0.1
  done
fi

# Commands started with & get /dev/null as input unless told otherwise; keep ours for them.
exec 3<&0
if (($#)); then
  DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$address" VELMOR_VIRTUAL_SESSION=1 "$@" <&3 3<&- &
  command_pid=$!
  # `wait` returns early when a trapped signal arrives; the EXIT trap then ends the command too.
  pids+=("$command_pid")
  wait "$command_pid" && code=0 || code=$?
  pids=("${pids[@]:0:${#pids[@]}-1}")
  exit "$code"
fi

echo "DISPLAY=$display"
echo "DBUS_SESSION_BUS_ADDRESS=$address"
echo "ready"
# Reading in a child keeps the signal traps prompt: `wait` returns as soon as one arrives.
cat <&3 >/dev/null 3<&- &
reader=$!
pids+=("$reader")
wait "$reader" || true
