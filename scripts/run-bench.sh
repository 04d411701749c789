#!/usr/bin/env bash
# Builds the benchmarks in an optimised build of their own and runs each one; they print figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"

step() { echo; echo "== $*"; }

step "build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_APP=OFF \
  -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target get_words_bench sign_in_round_trip_bench

step "get_words over 100,000 words: whole command against the bare statement loop"
"$build/bench/get_words_bench"

step "the same, with the allocator keeping freed memory instead of returning it at once"
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456 \
  "$build/bench/get_words_bench"

step "sign-in round trip against the fake service on loopback (sign_in + fetch_me)"
"$build/bench/sign_in_round_trip_bench"

bash "$root/bench/start_memory.sh"
