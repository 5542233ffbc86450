#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour
# sanitizers, then runs each for a while on its seed corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [name filter regex]
# FUZZ_JOBS limits the parallel build jobs (default: every core).
# FUZZ_PARALLEL runs that many targets at a time (default 1; each takes one core).
# FUZZ_MIN_RATE: the inputs a second every target must reach (default 1000):
#   a target that ran fewer inputs than that over its time fails the run, so
#   that a slow target shows. A target whose every input runs a whole
#   sequence of the program declares its own in <target>.min_rate beside it
#   (torvik_add_fuzzer's MIN_RATE).
# FUZZ_NO_BUILD=1 runs the targets already built (the script's own test).
# FUZZ_STOP_GRACE: the seconds a stopped run gives its targets to end on
#   SIGTERM before it kills them (default 10), so that a stopped run ends.
# Findings (crash-*, leak-*, timeout-*, oom-*) are written to build-fuzz/findings/<target>/,
# beside the target's log run.log. The targets keep only the first two
# frames of an allocation's stack (ASAN_OPTIONS malloc_context_size=2, which
# spares most of the time the stacks take): the leak check passes over an
# allocation whose caller it does not know, so fewer frames would hide every
# leak. Each finding is run once more with the whole stacks, and its whole
# report lies beside it as <finding>.report. ASAN_OPTIONS given to the script
# count over both.
# Per target it prints the inputs run, the inputs a second and the result:
# ok, FINDING (the target stopped on a fault), SLOW (below the rate) or
# NO COUNT (its log holds no count of inputs: it did not run as a fuzz target).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
filter=${2:-.}
build=${FUZZ_BUILD_DIR:-build-fuzz}
min_rate=${FUZZ_MIN_RATE:-1000}
parallel=${FUZZ_PARALLEL:-1}
stop_grace=${FUZZ_STOP_GRACE:-10}

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  # clang and its libFuzzer runtime (nothing is fetched when both are there).
  scripts/install-deps.sh --fuzz
  # shellcheck source=scripts/configure.sh
  source scripts/configure.sh
  configure_fuzz_build "$build" >/dev/null
  cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}"
fi

# The targets' own files (program folders, registries, libraries' folders)
# go to a file system in memory where there is one: nothing waits for a disk.
scratch_parent=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_parent=/dev/shm; fi
scratch=$(mktemp -d "$scratch_parent/torvik-fuzz.XXXXXX")
# Targets still running when the script ends (it was stopped) stop before
# their folders go: a file taken from under a running target reads as a
# crash, and a false finding would be left in its folder. Each runner has
# a mark in the scratch folder, made before it starts and gone when it
# ends; the stop waits for the marks, not only for the targets whose PIDs
# are known yet, so that a target started as the stop came is stopped too.
# A target still there after the grace is killed: a stopped run ends. Only
# a target that still runs 5 s into SIGKILL (stuck in the kernel) is left,
# with its folder. One that has ended is waited for until its runner has
# reaped it and left, however long a loaded machine keeps the runner from
# running: the runner's mark, not a count of passes, says it has ended.
stop_targets() {
  local pidfile target passes=0 signal=TERM
  local -A killed_at=()
  : >"$scratch/.stopped"
  while compgen -G "$scratch/*.running" >/dev/null; do
    if [ "$passes" -ge $((stop_grace * 10)) ]; then signal=KILL; fi
    for pidfile in "$scratch"/*.pid; do
      [ -f "$pidfile" ] || continue
      target=$(cat "$pidfile" 2>/dev/null) || continue
      [ -n "$target" ] || continue
      if [ "$signal" = KILL ]; then
        : "${killed_at[$target]:=$passes}"
        if [ $((passes - killed_at[$target])) -ge 50 ] && still_runs "$target"; then return 1; fi
      fi
      kill -s "$signal" "$target" 2>/dev/null || true
    done
    sleep 0.1
    passes=$((passes + 1))
  done
}
# Whether the process runs: one that ended but is not reaped yet (a zombie)
# does not.
still_runs() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
trap 'if stop_targets; then rm -rf "$scratch"; fi' EXIT

# The count of inputs a target's log reports: libFuzzer's closing "Done N
# runs", else its last status line "#N"; nothing when there is neither.
inputs_of() {
  local log=$1 count
  count=$(sed -n 's/^Done \([0-9][0-9]*\) runs in .*/\1/p' "$log" | tail -n 1)
  if [ -z "$count" ]; then
    count=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$log" | tail -n 1)
  fi
  printf '%s' "$count"
}

# Runs the target as a child the stop can end (its PID beside the runner's
# mark), with the arguments and the environment given; its status.
run_child() {
  local name=$1 pid status=0
  shift
  env "$@" &
  pid=$!
  echo "$pid" >"$scratch/$name.pid"
  wait "$pid" || status=$?
  rm -f "$scratch/$name.pid"
  return "$status"
}

# Each input the log says was written as a finding, run again with the
# allocations' stacks: the whole report goes to <finding>.report. Only a
# file in the target's findings folder counts: the log holds what the target
# printed too, and a line an input made up names no file to write beside.
report_findings() {
  local target=$1 name=$2 log=$3 findings=$4 unit
  sed -n 's/^.*Test unit written to \(.*\)$/\1/p' "$log" | while IFS= read -r unit; do
    case "$unit" in "$findings"/*/*) continue ;; "$findings"/?*) ;; *) continue ;; esac
    [ -f "$unit" ] && [ ! -L "$unit" ] || continue
    run_child "$name" TMPDIR="$scratch/$name" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}" "$target" -runs=1 -timeout=10 -rss_limit_mb=2048 "$unit" \
      >"$unit.report" 2>&1 || true
  done
}

# Runs one target; writes its result line to <findings>/result.
run_target() {
  local target=$1 name findings corpus log folder status result runs rate floor
  name=$(basename "$target")
  # The runner's mark goes however it ends; the path is taken now, as the
  # function's locals are gone when the trap runs.
  # shellcheck disable=SC2064
  trap "rm -f $(printf '%q' "$scratch/$name.running")" EXIT
  floor=$min_rate
  if [ -f "$target.min_rate" ]; then floor=$(tr -dc '0-9' <"$target.min_rate"); fi
  findings="$build/findings/$name"
  corpus="$build/corpus/$name"
  mkdir -p "$findings" "$corpus" "$scratch/$name"
  local seeds=()
  if [ -f "$build/fuzz/$name.seeds" ]; then
    while IFS= read -r folder; do [ -n "$folder" ] && [ -d "$folder" ] && seeds+=("$folder"); done < "$build/fuzz/$name.seeds"
  fi
  log="$findings/run.log"
  status=0
  # Inputs that take long are run less often than quick ones, which find as
  # much; the corpus folder is the target's own, so nothing else adds to it
  # while it runs.
  run_child "$name" TMPDIR="$scratch/$name" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ASAN_OPTIONS="malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -entropic_scale_per_exec_time=1 -reload=0 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  # A target the stopped run ended has no result: its status is the stop's.
  if [ -e "$scratch/.stopped" ]; then return 0; fi
  if [ "$status" -ne 0 ]; then report_findings "$target" "$name" "$log" "$findings"; fi
  if [ -e "$scratch/.stopped" ]; then return 0; fi
  runs=$(inputs_of "$log")
  if [ -z "$runs" ]; then
    result="NO COUNT"
    runs=-
    rate=-
  else
    rate=$((runs / (seconds > 0 ? seconds : 1)))
    if [ "$status" -ne 0 ]; then
      result=FINDING
    elif [ "$rate" -lt "${floor:-$min_rate}" ]; then
      result=SLOW
    else
      result=ok
    fi
  fi
  printf '%-36s %-9s %12s %10s\n' "$name" "$result" "$runs" "$rate" >"$findings/result"
}

targets=()
for target in "$build"/fuzz/*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  [[ "$(basename "$target")" =~ $filter ]] || continue
  targets+=("$target")
done
# A build that made no target at all is a failure too, not a quiet pass.
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz target matched '$filter' in $build/fuzz" >&2
  exit 1
fi

printf '%-36s %-9s %12s %10s\n' target result inputs inputs/s
running=0
for target in "${targets[@]}"; do
  rm -f "$build/findings/$(basename "$target")/result"
  : >"$scratch/$(basename "$target").running"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
findings=0
uncounted=0
slow=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  line=$(cat "$build/findings/$name/result" 2>/dev/null || printf '%-36s %-9s %12s %10s' "$name" "NO COUNT" - -)
  echo "$line"
  case "$line" in
    *" FINDING "*) findings=$((findings + 1)) ;;
    *" NO COUNT "*) uncounted=$((uncounted + 1)) ;;
    *" SLOW "*) slow=$((slow + 1)) ;;
  esac
done
echo "${#targets[@]} targets, ${seconds} s each: $findings with a finding, $uncounted without a count of inputs," \
  "$slow below their rate (${min_rate} inputs a second unless a target declares its own; logs and findings:" \
  "$build/findings/<target>/)"
if [ $((findings + uncounted + slow)) -ne 0 ]; then status=1; fi
exit $status
