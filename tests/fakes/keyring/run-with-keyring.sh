#!/usr/bin/env bash
# Runs a command beside a headless keyring: gnome-keyring-daemon's Secret Service with its login
# collection unlocked, in a home folder of its own, on a private D-Bus bus without service
# activation (or on the bus given with --bus). Stops it all when the command ends.
#   run-with-keyring.sh [--bus ADDRESS] [--] command [args...]
# The command gets DBUS_SESSION_BUS_ADDRESS; the script exits with the command's status.
set -euo pipefail

bus_address=""
if [[ ${1:-} == --bus ]]; then
  bus_address="$2"
  shift 2
fi
[[ ${1:-} == -- ]] && shift
if (($# == 0)); then
  echo "usage: $0 [--bus ADDRESS] [--] command [args...]" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-keyring-XXXXXX")"
bus_pid=""
keyring_pid=""
stop() {
  set +e
  [[ -n $keyring_pid ]] && kill "$keyring_pid" 2>/dev/null && wait "$keyring_pid" 2>/dev/null
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

if [[ -z $bus_address ]]; then
  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=1 >"$work/address" &
  bus_pid=$!
  for _ in $(seq 300); do
    [[ -s $work/address ]] && break
    sleep 0.05
  done
  bus_address="$(head -n1 "$work/address")"
  [[ -n $bus_address ]] || { echo "dbus-daemon told no address" >&2; exit 1; }
fi

# A home of its own and no display: the keyring neither finds the user's keyrings nor prompts.
home="$work/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
# A password made for this run only; the keyring lives as long as the command.
password="$(cat /proc/sys/kernel/random/uuid)"
printf '%s' "$password" | env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
  XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
  DBUS_SESSION_BUS_ADDRESS="$bus_address" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>"$work/keyring.log" &
keyring_pid=$!
unset password

ready=""
for _ in $(seq 600); do
  if alias="$(DBUS_SESSION_BUS_ADDRESS="$bus_address" gdbus call --session \
      --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
      --method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null)" &&
      [[ $alias != *"'/'"* ]]; then
    ready=1
    break
  fi
  kill -0 "$keyring_pid" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $ready ]]; then
  echo "the keyring did not come up" >&2
  cat "$work/keyring.log" >&2
  exit 1
fi

status=0
DBUS_SESSION_BUS_ADDRESS="$bus_address" "$@" || status=$?
exit "$status"
