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

# clang and its libFuzzer runtime (nothing is fetched when both are there).
scripts/install-deps.sh --fuzz
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
configure_fuzz_build "$build" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}"

status=0
ran=0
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
  ran=$((ran + 1))
done
# A build that made no target at all is a failure too, not a quiet pass.
if [ "$ran" -eq 0 ]; then
  echo "no fuzz target matched '$filter' in $build/fuzz" >&2
  exit 1
fi
exit $status
