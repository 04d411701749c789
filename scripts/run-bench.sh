#!/usr/bin/env bash
# Builds the benchmarks and runs each one; they print figures. The get_words benchmark runs on the
# bench preset's build; the benchmarks of the real program on the default preset's build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
# Presets are read from the folder cmake runs in.
cd "$root"
source "$root/scripts/node-env.sh"
use_project_node

step() { echo; echo "== $*"; }

step "build"
# The benchmarks of the real program use the fakes of the default tree, so its tests are required
# there (the default preset would leave them out when their libraries are missing).
cmake --preset default -DVELMOR_BUILD_TESTS=ON -DVELMOR_BUILD_BENCH=ON >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench --target get_words_bench sign_in_round_trip_bench account_commands_bench

step "get_words over 100,000 words: whole command against the bare statement loop"
"$build/bench/get_words_bench" | tee "$build/get_words_bench.txt"
# The line may follow the reporter's colour codes.
dispatch_ms="$(sed 's/\x1b\[[0-9;]*m//g' "$build/get_words_bench.txt" | awk '$1 == "dispatch" && $2 == "median:" {print $3}')"

step "sign-in round trip against the fake service on loopback (sign_in + fetch_me)"
"$build/bench/sign_in_round_trip_bench"

step "account commands against a service that never answers (the program's own time-outs)"
"$build/bench/account_commands_bench"

bash "$root/bench/start_memory.sh"

bash "$root/scripts/npm-install.sh" "$root/tests/e2e"

step "copies of the password and the tokens in the program's resident memory (signed in through the bridge)"
cmake --build --preset default --target velmor velmor-fake-https-service >/dev/null
node "$root/bench/secrets/secret_copies.mjs"

step "the bridge and the word book in the real program (100,000 words, through WebKitWebDriver)"
node "$root/bench/page/page_bench.mjs" | tee "$build/page_bench.txt"
figures="$(sed -n 's/^figures //p' "$build/page_bench.txt")"
if [[ -n "$figures" && -n "$dispatch_ms" ]]; then
  node -e '
    const f = JSON.parse(process.argv[1]);
    const own = Number(process.argv[2]);
    const ratio = f.page_get_words_ms / (own + f.page_json_parse_ms);
    console.log(`bridge ratio: ${ratio.toFixed(2)}x = page-side ${f.page_get_words_ms.toFixed(1)} ms / ` +
      `(command ${own.toFixed(1)} ms + JSON.parse ${f.page_json_parse_ms.toFixed(1)} ms) (goal <= 1.30x)`);
  ' "$figures" "$dispatch_ms"
fi
