#!/usr/bin/env bash
# Builds the Debian package from a release build tree and checks it: the file name, the file list
# (an install with DESTDIR gives the same files), lintian (no error, no warning), the description's
# layout, the desktop entry and metadata (validators and the keys a desktop reads), the icon sizes,
# a stripped binary, dependencies that name the packages of every library the binary links, and a
# headless start of the extracted program that shows its main window under the entry's class.
# Usage: check-package.sh <release build folder> <expected file list> <version>
set -euo pipefail
build="$1"
expected="$2"
version="$3"
app_id=com.velmor.app
work="$(mktemp -d)"
pids=()
failures=0

cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits up to $2 seconds for file $1 to hold a line.
wait_for_line() {
  local deadline=$((SECONDS + $2))
  until [[ -s "$1" ]] && grep -q . "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

echo "== building the package"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
mapfile -t debs < <(find "$work/out" -maxdepth 1 -name '*.deb' -printf '%f\n')
[[ "${debs[*]}" == "velmor_${version}_amd64.deb" ]] ||
  { echo "FAIL: expected one velmor_${version}_amd64.deb, got: ${debs[*]:-none}"; exit 1; }
deb="$work/out/${debs[0]}"
pass "built ${debs[0]} ($(stat -c %s "$deb") bytes)"

echo "== file list"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files"
if diff <(grep -v '^#' "$expected") "$work/files" >"$work/files.diff"; then
  pass "the package holds exactly the expected files"
else
  fail "file list differs (- expected, + packaged):"; cat "$work/files.diff"
fi

# `make install` for other distributions installs the same files under its prefix.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
(cd "$work/stage" && find . -type f | sort) >"$work/staged"
if diff <(grep -v '^#' "$expected") "$work/staged" >"$work/staged.diff"; then
  pass "an install with DESTDIR and the prefix /usr gives the same files"
else
  fail "installed files differ (- expected, + installed):"; cat "$work/staged.diff"
fi

echo "== lintian"
# Informational tags are shown but allowed; an error or a warning fails.
if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then
  pass "lintian reports no error and no warning"
else
  fail "lintian:"
fi
grep -v 'running with root privileges' "$work/lintian.log" || true

# The first line is the synopsis; every other line is indented by exactly one space, since a line
# with more is shown verbatim and breaks the paragraph apart.
description="$(dpkg-deb -f "$deb" Description)"
if uneven="$(tail -n +2 <<<"$description" | grep -v '^ [^ ]')"; then
  fail "the long description has lines not indented by one space:"; echo "$uneven"
else
  pass "the long description is one paragraph indented by one space"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"

echo "== desktop entry and metadata"
if desktop-file-validate "$desktop" >"$work/dfv.log" 2>&1 && ! grep -q . "$work/dfv.log"; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate:"; cat "$work/dfv.log"
fi
if appstreamcli validate --no-net "$metainfo" >"$work/asv.log" 2>&1; then
  pass "appstreamcli validate --no-net"
else
  fail "appstreamcli validate:"; cat "$work/asv.log"
fi
entry_value() { sed -n "s/^$1=//p" "$desktop"; }
for pair in "Name=Velmor" "Exec=velmor" "Icon=$app_id" "Categories=Education;" \
  "StartupNotify=true" "StartupWMClass=$app_id" "Type=Application"; do
  key="${pair%%=*}"
  [[ "$(entry_value "$key")" == "${pair#*=}" ]] || fail "desktop entry $key is '$(entry_value "$key")', not '${pair#*=}'"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata names no release $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $app_id.desktop"

echo "== icons"
for size in 32 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  got="$(identify -format '%wx%h' "$icon" 2>/dev/null || echo unreadable)"
  [[ "$got" == "${size}x${size}" ]] || fail "icon in ${size}x${size} is $got"
done

echo "== binary and dependencies"
program="$root/usr/bin/velmor"
if readelf -S "$program" | grep -q '\.symtab'; then fail "the program is not stripped"; fi
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
[[ -n "$depends" ]] || fail "the package has no dependencies"
mapfile -t needed < <(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
((${#needed[@]} > 0)) || fail "the program links no shared library"
# The package names in Depends, without their versions.
mapfile -t depended < <(tr ',' '\n' <<<"$depends" | awk '{print $1}')
# The file the loader picks for each library, and the package that installed it (Debian's
# merged /usr registers a file under either spelling).
declare -A resolved=()
while read -r name _ path _; do
  [[ -n "$path" && "$path" == /* ]] && resolved["$name"]="$path"
done < <(ldd "$program")
for lib in "${needed[@]}"; do
  path="${resolved[$lib]:-}"
  owner=""
  if [[ -n "$path" ]]; then
    for candidate in "$path" "${path#/usr}" "/usr$path" "$(realpath "$path")"; do
      owner="$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1)" && [[ -n "$owner" ]] && break
    done
  fi
  if [[ -z "$owner" ]]; then
    fail "no installed package holds $lib (${path:-not found by the loader})"
  elif ! printf '%s\n' "${depended[@]}" | grep -Fxq "$owner"; then
    fail "$lib comes from $owner, which Depends does not name"
  fi
done
pass "${#needed[@]} linked libraries checked against Depends"

echo "== headless start of the extracted program"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_line "$work/display" 30 || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
display=":$(head -n1 "$work/display")"
# A bus of our own without service activation, so nothing of the desktop starts by accident.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus" 2>/dev/null &
pids+=($!)
wait_for_line "$work/bus" 30 || { echo "FAIL: dbus-daemon did not start"; exit 1; }
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$display" \
  DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")" NO_AT_BRIDGE=1 VELMOR_SERVICE_HOST=127.0.0.1:9 \
  "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
window=""
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)) && [[ -z "$window" ]]; do
  kill -0 "$app" 2>/dev/null || break
  for id in $(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '/"Velmor": \(/ {print $1}'); do
    if DISPLAY="$display" xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      window="$id"
    fi
  done
  [[ -n "$window" ]] || sleep 0.25
done
if [[ -z "$window" ]]; then
  fail "no main window was shown within 60 seconds; the program said:"; cat "$work/program.log"
else
  pass "the extracted program shows its main window"
  class="$(DISPLAY="$display" xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')"
  wanted="\"$(entry_value StartupWMClass)\", \"$(entry_value StartupWMClass)\""
  [[ "$class" == "$wanted" ]] || fail "the window's class is $class, the entry expects $wanted"
fi

echo
if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "every package check passed"
