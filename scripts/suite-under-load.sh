#!/usr/bin/env bash
# Runs the whole built suite several times in a row beside busy loops that
# keep every core taken, and checks that the runs leave /dev/shm and /tmp as
# they found them. A test that waits for a fixed time instead of the event
# it checks fails here first.
# Usage: scripts/suite-under-load.sh [rounds (3)] [busy loops (16)]
# BUILD_DIR names the build (default build; scripts/test.sh builds it).
# Exits 0 only when every round passed and nothing was left behind. Other
# programs that make or remove files in /dev/shm or /tmp meanwhile show in
# the comparison too: run it on an otherwise quiet machine, or as root with
# PRIVATE_TMP=1, which gives the runs a /tmp and a /dev/shm of their own (a
# mount namespace of the script's own, each folder empty to begin with).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${PRIVATE_TMP:-0}" = 1 ] && [ -z "${SUITE_UNDER_LOAD_PRIVATE:-}" ]; then
  exec unshare --mount --propagation private env SUITE_UNDER_LOAD_PRIVATE=1 bash -c \
    'mount -t tmpfs tmpfs /tmp && mount -t tmpfs tmpfs /dev/shm && exec "$0" "$@"' "$0" "$@"
fi
rounds=${1:-3}
loops=${2:-16}
build=${BUILD_DIR:-build}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "no built suite in $build (scripts/test.sh builds it)" >&2
  exit 2
fi

listing() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort); }

busy=()
stop_busy() { [ "${#busy[@]}" -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
before_shm=$(listing /dev/shm)
before_tmp=$(listing /tmp)
for _ in $(seq "$loops"); do
  (while :; do :; done) &
  busy+=($!)
done

failed_rounds=0
for round in $(seq "$rounds"); do
  log="$build/suite-under-load-$round.log"
  echo "round $round of $rounds beside $loops busy loops (log: $log)"
  if QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 >"$log" 2>&1; then
    grep -E 'tests passed' "$log" || true
  else
    failed_rounds=$((failed_rounds + 1))
    grep -E 'tests passed|^\s+[0-9]+ - ' "$log" || true
  fi
done
stop_busy
busy=()

left=0
for place in /dev/shm /tmp; do
  before=$([ "$place" = /dev/shm ] && echo "$before_shm" || echo "$before_tmp")
  added=$(comm -13 <(echo "$before") <(listing "$place"))
  if [ -n "$added" ]; then
    left=1
    echo "left in $place:"
    echo "$added" | sed 's/^/  /'
  fi
done
echo "rounds failed: $failed_rounds of $rounds; left behind: $([ "$left" -eq 0 ] && echo nothing || echo see above)"
[ "$failed_rounds" -eq 0 ] && [ "$left" -eq 0 ]
