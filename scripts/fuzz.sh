#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour
# sanitizers, then runs each for a while on its seed corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [name filter regex]
# FUZZ_JOBS limits the parallel build jobs (default: every core).
# Findings (crash-*, leak-*, timeout-*) are written to build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
filter=${2:-.}
build=${FUZZ_BUILD_DIR:-build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends clang
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTORVIK_FUZZ=ON -DTORVIK_SANITIZE=address,undefined \
  -DTORVIK_BUILD_GUI=OFF -DTORVIK_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}"

status=0
for target in "$build"/fuzz/*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  name=$(basename "$target")
  [[ "$name" =~ $filter ]] || continue
  findings="$build/findings/$name"
  corpus="$build/corpus/$name"
  mkdir -p "$findings" "$corpus"
  seeds=()
  if [ -f "$build/fuzz/$name.seeds" ]; then
    while IFS= read -r folder; do [ -n "$folder" ] && [ -d "$folder" ] && seeds+=("$folder"); done < "$build/fuzz/$name.seeds"
  fi
  log="$findings/run.log"
  if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$target" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FINDING
    status=1
  fi
  runs=$(grep -Eo '#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  printf '%-32s %-8s %12s executions\n' "$name" "$result" "${runs:-0}"
done
exit $status
