#!/usr/bin/env bash
# Checks that one command of the README works on a stock Debian 12 machine from a fresh clone. It
# lays a Debian 12 root (debootstrap --variant=minbase bookworm) in build/stock-debian/root with the
# apt sources of a stock install, the host's local certificate authorities and name servers, installs
# git and make in it and nothing else, clones the committed HEAD of this repository into it
# (/root/velmor), mounts /proc, /sys, /dev, /dev/pts and /dev/shm, and runs the command there as
# root with a clean environment (no CI=true, so `make test` in it does not start this check again).
#   stock-debian-check.sh run [REPORT]    `make run` on a terminal until the main window's
#                                         screenshot is saved, then Ctrl-C: passes when make ends
#                                         with exit status 0
#   stock-debian-check.sh test [REPORT]   `make test`: passes when its closing line counts 0 failed
#                                         (takes long: run on request)
# Needs root (debootstrap, mount, chroot). Prints how long each phase took and what the command
# downloaded (Debian packages, npm packages, the pinned Node), keeps the command's output in
# build/stock-debian/<mode>.log and, given REPORT, writes a JUnit report of one case there. The
# root is unmounted and removed however the check ends; should a mount stay inside it, the tree is
# kept and the check fails.
# Environment: STOCK_CHECK_SECONDS, the command's time limit (default 2400 for run, 14400 for test).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
mode="${1:-}"
report="${2:-}"
case "$mode" in
  run) command_line="make run"; limit="${STOCK_CHECK_SECONDS:-2400}" ;;
  test) command_line="make test"; limit="${STOCK_CHECK_SECONDS:-14400}" ;;
  *)
    echo "usage: stock-debian-check.sh run|test [REPORT]" >&2
    exit 2
    ;;
esac

work="$root/build/stock-debian"
rootfs="$work/root"
clone=/root/velmor
log="$work/$mode.log"
mirror=http://deb.debian.org
# The environment of a root login on a stock machine, and nothing of this one's.
clean_env=(/usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  HOME=/root TERM="${TERM:-xterm}" LANG=C.UTF-8)

failure=""
laid=0
timings=()
phase=""
phase_start=0

begin() {
  phase="$1"
  phase_start=$SECONDS
  echo
  echo "== stock Debian 12: $phase"
}

end_phase() {
  [[ -n $phase ]] && timings+=("$(printf '  %-56s %5d s' "$phase" $((SECONDS - phase_start)))")
  phase=""
}

fail() {
  failure="$1"
  echo "stock-debian-check.sh: $failure" >&2
  exit 1
}

in_root() {
  chroot "$rootfs" "${clean_env[@]}" "$@"
}

# The mount points at or under the root, deepest first (/proc/self/mountinfo writes a space as
# \040 and a backslash as \134).
mounts_inside() {
  local escaped="${rootfs//\\/\\134}"
  escaped="${escaped// /\\040}"
  awk -v top="$escaped" '$5 == top || index($5, top "/") == 1 { print $5 }' /proc/self/mountinfo |
    awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- | sed -e 's/\\040/ /g' -e 's/\\134/\\/g'
}

# Ends what still runs inside the root (all of it started by this check): SIGTERM, then SIGKILL.
end_root_processes() {
  local sig pid link left
  for sig in TERM KILL; do
    left=0
    for pid in /proc/[0-9]*; do
      link="$(readlink "$pid/root" 2>/dev/null)" || continue
      if [[ $link == "$rootfs" || $link == "$rootfs/"* ]]; then
        kill "-$sig" "${pid#/proc/}" 2>/dev/null && left=1
      fi
    done
    ((left)) || return 0
    sleep 3
  done
}

# Unmounts everything inside the root and removes it; a mount that stays keeps the tree.
remove_root() {
  local point attempt remaining
  end_root_processes
  for attempt in 1 2 3; do
    while IFS= read -r point; do
      umount "$point" 2>/dev/null
    done < <(mounts_inside)
    [[ -z "$(mounts_inside)" ]] && break
    sleep 2
  done
  remaining="$(mounts_inside)"
  if [[ -n $remaining ]]; then
    echo "stock-debian-check.sh: these mounts stay inside $rootfs, so it is kept; unmount them" \
      "and remove it by hand:" >&2
    sed 's/^/  /' <<<"$remaining" >&2
    return 1
  fi
  rm -rf --one-file-system "$rootfs" || {
    echo "stock-debian-check.sh: could not remove $rootfs" >&2
    return 1
  }
}

# What the command downloaded: the Debian packages in apt's cache (emptied before it started),
# and the npm packages in npm's cache, with the pinned Node and npm among them.
downloads() {
  local debs count bytes
  debs=("$rootfs"/var/cache/apt/archives/*.deb)
  [[ -e ${debs[0]} ]] || debs=()
  count=${#debs[@]}
  bytes=0
  ((count)) && bytes="$(du -cb "${debs[@]}" | tail -n1 | cut -f1)"
  printf '  Debian packages: %d, %d MB\n' "$count" $((bytes / 1000000))
  python3 - "$rootfs/root/.npm/_cacache" <<'EOF'
import json, os, sys

# npm's cache keeps an index of what it fetched, one JSON entry a line with the URL and size.
index = os.path.join(sys.argv[1], "index-v5")
entries = {}
for folder, _, files in os.walk(index):
    for name in files:
        with open(os.path.join(folder, name), encoding="utf-8") as bucket:
            for line in bucket:
                _, _, text = line.rstrip("\n").partition("\t")
                try:
                    entry = json.loads(text)
                except ValueError:
                    continue
                entries[entry["key"]] = entry
tarballs = {key: entry for key, entry in entries.items() if key.endswith(".tgz")}
size = sum(entry.get("size") or 0 for entry in tarballs.values())
print(f"  npm packages: {len(tarballs)}, {size // 1000000} MB "
      f"(and {len(entries) - len(tarballs)} package documents)")
pinned = [(key.rsplit("/", 1)[1], entry.get("size") or 0) for key, entry in tarballs.items()
          if "/node-linux-" in key or "/npm/-/npm-" in key]
for name, size in sorted(pinned):
    print(f"    pinned: {name}, {size // 1000000} MB")
if not pinned:
    print("    no pinned Node among them")
EOF
}

write_report() {
  [[ -n $report ]] || return 0
  mkdir -p "$(dirname "$report")"
  local escape=(sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g')
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites>\n'
    printf '<testsuite name="stock Debian 12" tests="1" failures="%d">\n' $((${#failure} > 0))
    printf '  <testcase classname="stock-debian" name="%s on a stock Debian 12 root">\n' "$command_line"
    if [[ -n $failure ]]; then
      printf '    <failure message="%s">' "$("${escape[@]}" <<<"$failure")"
      [[ -f $log ]] && tail -c 20000 "$log" | "${escape[@]}"
      printf '</failure>\n'
    fi
    printf '    <system-out>'
    "${escape[@]}" <"$work/summary.txt"
    printf '</system-out>\n  </testcase>\n</testsuite>\n</testsuites>\n'
  } >"$report"
}

finish() {
  local code=$?
  end_phase
  if ((laid)); then
    begin "unmount and remove the root"
    if [[ -d $rootfs ]]; then
      echo "What the first \`$command_line\` downloaded:" >"$work/summary.txt"
      downloads >>"$work/summary.txt" 2>&1
    fi
    if ! remove_root; then
      failure="${failure:+$failure; and }the root could not be unmounted and removed, so it is kept"
      code=1
    fi
    end_phase
  fi
  {
    [[ -f $work/summary.txt ]] && cat "$work/summary.txt"
    echo "Times:"
    printf '%s\n' "${timings[@]}"
    printf '  %-56s %5d s\n' "in all" "$SECONDS"
  } >"$work/summary.new"
  mv "$work/summary.new" "$work/summary.txt"
  ((code == 0)) || [[ -n $failure ]] || failure="the check stopped (exit status $code)"
  write_report
  echo
  cat "$work/summary.txt"
  if [[ -n $failure ]]; then
    echo "stock Debian 12, $command_line: FAILED: $failure (output in ${log#"$root"/})"
    exit 1
  fi
  echo "stock Debian 12, $command_line: passed"
  exit 0
}

if [[ $(id -u) -ne 0 ]]; then
  echo "stock-debian-check.sh: lays a root with debootstrap and mounts in it, so it runs as root:" \
    "sudo bash scripts/stock-debian-check.sh $mode" >&2
  exit 2
fi
for tool in debootstrap python3 git chroot; do
  if ! command -v "$tool" >/dev/null; then
    echo "stock-debian-check.sh: $tool is missing: run \`make deps\` (bash scripts/install-deps.sh)" >&2
    exit 2
  fi
done
mkdir -p "$work"
rm -f "$work/summary.txt" "$log"
# A root left by a run that could not remove it is removed first, unless a mount stays in it.
if [[ -e $rootfs ]]; then
  remove_root || exit 1
fi
trap finish EXIT
trap 'exit 130' INT TERM
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
  echo "The tree has changes that are not committed: the check runs the committed HEAD without them."
fi

begin "lay the root (debootstrap --variant=minbase bookworm)"
laid=1
debootstrap --variant=minbase bookworm "$rootfs" "$mirror/debian" >"$work/debootstrap.log" 2>&1 || {
  tail -n 20 "$work/debootstrap.log"
  fail "debootstrap failed (build/stock-debian/debootstrap.log)"
}
end_phase

begin "apt sources, certificates, mounts, git and make"
cat >"$rootfs/etc/apt/sources.list" <<EOF
deb $mirror/debian bookworm main non-free-firmware
deb $mirror/debian bookworm-updates main non-free-firmware
deb $mirror/debian-security bookworm-security main non-free-firmware
EOF
cp -L /etc/resolv.conf "$rootfs/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' \
  "$(cat /proc/sys/kernel/hostname)" >"$rootfs/etc/hosts"
# The certificate authorities this machine trusts locally, so that the root's package clients
# reach what this machine reaches; ca-certificates adds them to the store once it is installed.
if compgen -G "/usr/local/share/ca-certificates/*" >/dev/null; then
  cp -a /usr/local/share/ca-certificates/. "$rootfs/usr/local/share/ca-certificates/"
fi
# Packages install their services without starting them: nothing is left running in the root.
printf '#!/bin/sh\nexit 101\n' >"$rootfs/usr/sbin/policy-rc.d"
chmod +x "$rootfs/usr/sbin/policy-rc.d"
for point in proc sys dev dev/pts dev/shm; do
  case "$point" in
    proc) mount -t proc proc "$rootfs/proc" ;;
    sys) mount -t sysfs sysfs "$rootfs/sys" ;;
    dev/shm) mount -t tmpfs -o mode=1777 shm "$rootfs/dev/shm" ;;
    *) mount --bind "/$point" "$rootfs/$point" ;;
  esac || fail "could not mount /$point in the root"
  # Mounts made inside the root stay there and do not reach this machine's.
  mount --make-private "$rootfs/$point" || fail "could not make /$point of the root private"
done
{
  in_root apt-get update -q &&
    in_root DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git make &&
    in_root apt-get clean
} >"$work/apt.log" 2>&1 || {
  tail -n 20 "$work/apt.log"
  fail "apt-get could not install git and make in the root (build/stock-debian/apt.log)"
}
end_phase

begin "clone the committed HEAD"
head="$(git -C "$root" rev-parse HEAD)"
git clone --quiet --no-hardlinks "$root" "$rootfs$clone" &&
  git -C "$rootfs$clone" checkout --quiet --detach "$head" ||
  fail "could not clone $root"
git -C "$rootfs$clone" log -1 --format='%h %s'
end_phase

terminal=()
[[ $mode == test ]] && terminal=(--no-terminal)
interrupt=()
[[ $mode == run ]] && interrupt=(--interrupt-when "$rootfs$clone/build/screenshot-main.png")
begin "$command_line"
python3 "$here/run-on-terminal.py" --log "$log" --seconds "$limit" --times "$work/times" \
  "${terminal[@]}" "${interrupt[@]}" -- chroot "$rootfs" "${clean_env[@]}" \
  /bin/bash -c "cd $clone && exec $command_line"
status=$?
if [[ $mode == run && -f $work/times ]]; then
  shot="$(awk '$1 == "interrupted" { print int($2) }' "$work/times")"
  ended="$(awk '$1 == "ended" { print int($2) }' "$work/times")"
  if [[ -n $shot ]]; then
    timings+=("$(printf '  %-56s %5d s' "make run until the screenshot" "$shot")")
    timings+=("$(printf '  %-56s %5d s' "make run from Ctrl-C to its end" $((ended - shot)))")
    phase=""
  fi
fi
end_phase
case "$mode:$status" in
  run:0) ;;
  run:124) fail "make run did not save the screenshot within $limit s" ;;
  run:125) fail "make run did not end after Ctrl-C" ;;
  run:126) fail "make run ended before it saved the screenshot" ;;
  run:*) fail "make run ended with exit status $status after Ctrl-C" ;;
  test:124) fail "make test did not end within $limit s" ;;
  test:*)
    closing="$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed' | tail -n1)"
    echo "make test ended with exit status $status; its closing line: ${closing:-none}"
    [[ $closing =~ ^[0-9]+\ passed,\ 0\ failed ]] || fail "make test: ${closing:-no closing line}"
    ;;
esac
