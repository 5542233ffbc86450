#!/usr/bin/env bash
# The fuzz script's report against stand-in targets that print what
# libFuzzer prints (the CTest test FuzzScriptReports): a target that ran
# quickly, one that stopped on a fault, one whose log holds no count of
# inputs, one that ran too few inputs, and one as slow that declares its own
# lower rate. Every target gets its line, the run goes on past the one
# without a count, and the run fails for the second to the fourth.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-report.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/fuzz" "$work/seeds"
echo seed >"$work/seeds/one"

# stand_in <name> <exit code> <lines it prints>
stand_in() {
  local name=$1 code=$2 text=$3
  printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@" "TMPDIR=$TMPDIR" >"%s/%s.args"\n[ -d "$TMPDIR" ] || exit 9\nprintf "%s"\nexit %s\n' \
    "$work" "$name" "$text" "$code" >"$work/build/fuzz/$name"
  chmod +x "$work/build/fuzz/$name"
  echo "$work/seeds" >"$work/build/fuzz/$name.seeds"
}
# A target that ends well may have written a unit too (libFuzzer's slowest
# one): it is no finding, and is not run again.
mkdir -p "$work/build/findings/quick_fuzz"
echo unit >"$work/build/findings/quick_fuzz/slow-unit-1"
stand_in quick_fuzz 0 'INFO: Seed: 1\\n#2\\tINITED cov: 5\\n#4096\\tpulse  cov: 9\\n#5000\\tDONE   cov: 9\\n'\
'Done 5000 runs in 2 second(s)\\n'"Test unit written to $work/build/findings/quick_fuzz/slow-unit-1\\\\n"
# The target with a fault writes its input as libFuzzer does; run again on
# that input alone it gives the fault's whole report.
cat >"$work/build/fuzz/fault_fuzz" <<STAND_IN
#!/usr/bin/env bash
echo "ASAN_OPTIONS=\${ASAN_OPTIONS-} \$*" >>"$work/fault_fuzz.calls"
for arg in "\$@"; do
  case \$arg in
    -artifact_prefix=*)
      prefix=\${arg#-artifact_prefix=}
      echo input >"\${prefix}crash-1"
      printf '#2\\tINITED cov: 5\\n#77\\tNEW    cov: 6\\n==1==ERROR: AddressSanitizer: heap-buffer-overflow\\n'
      echo "artifact_prefix='\$prefix'; Test unit written to \${prefix}crash-1"
      # What an input made the target print: no finding of its own.
      mkdir -p "$work/outside" && echo input >"$work/outside/crash-2"
      echo "Test unit written to $work/outside/crash-2"
      echo "Test unit written to \${prefix}../fault_fuzz/crash-1"
      ln -sf "$work/outside/crash-2" "\${prefix}crash-link"
      echo "Test unit written to \${prefix}crash-link"
      echo "Test unit written to \${prefix}crash-none"
      exit 1 ;;
  esac
done
echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow, with the allocation's stack"
exit 1
STAND_IN
chmod +x "$work/build/fuzz/fault_fuzz"
stand_in uncounted_fuzz 127 'uncounted_fuzz: error while loading shared libraries\\n'
stand_in slow_fuzz 0 '#2\\tINITED cov: 5\\n#12\\tDONE   cov: 5\\nDone 12 runs in 2 second(s)\\n'
stand_in sequence_fuzz 0 '#2\\tINITED cov: 5\\n#12\\tDONE   cov: 5\\nDone 12 runs in 2 second(s)\\n'
echo 5 >"$work/build/fuzz/sequence_fuzz.min_rate"

failures=0
expect() {
  local what=$1 pattern=$2 text=$3
  if ! grep -Eq "$pattern" <<<"$text"; then
    echo "FAIL: $what: no line matches /$pattern/ in:" >&2
    echo "$text" >&2
    failures=$((failures + 1))
  fi
}

run() {
  FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$work/build" FUZZ_MIN_RATE=100 FUZZ_PARALLEL=${1} \
    bash "$root/scripts/fuzz.sh" 2 "${2:-.}" 2>&1
}

for parallel in 1 3; do
  status=0
  out=$(run "$parallel") || status=$?
  expect "quick target ($parallel at a time)" '^quick_fuzz +ok +5000 +2500$' "$out"
  expect "target with a fault ($parallel at a time)" '^fault_fuzz +FINDING +77 ' "$out"
  expect "target without a count ($parallel at a time)" '^uncounted_fuzz +NO COUNT +- +-$' "$out"
  expect "slow target ($parallel at a time)" '^slow_fuzz +SLOW +12 +6$' "$out"
  expect "target with its own rate ($parallel at a time)" '^sequence_fuzz +ok +12 +6$' "$out"
  expect "summary ($parallel at a time)" '^5 targets, 2 s each: 1 with a finding, 1 without a count of inputs, 1 below their rate \(100 inputs a second unless' "$out"
  if [ "$status" -eq 0 ]; then
    echo "FAIL: a run with a finding, a target without a count and a slow target passed" >&2
    failures=$((failures + 1))
  fi
done

# The target gets its time, its seed folders, a folder of its own for
# findings and one for its files, which goes with the run; quick inputs are
# run more often than slow ones.
args=$(cat "$work/quick_fuzz.args")
expect "time given to the target" '^-max_total_time=2$' "$args"
expect "seed folder given to the target" "^$work/seeds\$" "$args"
expect "findings folder" "^-artifact_prefix=$work/build/findings/quick_fuzz/\$" "$args"
expect "slow inputs run less often" '^-entropic_scale_per_exec_time=1$' "$args"
expect "a folder for the target's files" '^TMPDIR=.*/torvik-fuzz\.[^/]+/quick_fuzz$' "$args"
scratch=$(sed -n 's/^TMPDIR=//p' <<<"$args")
if [ -e "$scratch" ]; then
  echo "FAIL: the targets' folder $scratch stayed after the run" >&2
  failures=$((failures + 1))
fi

# The fuzzing keeps the allocations' callers only, and ASAN_OPTIONS given
# to the script count over that; the finding is run once more with the
# whole stacks.
status=0
ASAN_OPTIONS=detect_leaks=1 run 1 '^fault_fuzz$' >/dev/null || status=$?
calls=$(cat "$work/fault_fuzz.calls")
expect "fuzzing with the allocations' callers only" \
  '^ASAN_OPTIONS=malloc_context_size=2:detect_leaks=1 -max_total_time=2 ' "$calls"
expect "the finding run again with them" \
  "^ASAN_OPTIONS=detect_leaks=1 -runs=1 -timeout=10 -rss_limit_mb=2048 $work/build/findings/fault_fuzz/crash-1\$" "$calls"
expect "the finding's whole report beside it" "with the allocation's stack" \
  "$(cat "$work/build/findings/fault_fuzz/crash-1.report" 2>/dev/null)"
if [ -e "$work/outside/crash-2.report" ] || [ -e "$work/build/findings/quick_fuzz/slow-unit-1.report" ] ||
  grep -- '-runs=1' <<<"$calls" | grep -qv -- " -rss_limit_mb=2048 $work/build/findings/fault_fuzz/crash-1\$"; then
  echo "FAIL: a line the target printed named a file to run again and write beside:" >&2
  echo "$calls" >&2
  failures=$((failures + 1))
fi

# A real target that leaks, where clang builds libFuzzer targets: the
# fuzzing finds the leak as the target alone finds it, and the finding's
# report names the allocation's whole stack.
mkdir -p "$work/real/build/fuzz" "$work/real/seeds"
cat >"$work/real/leak.c" <<'SOURCE'
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
void* kept;
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 'L') kept = malloc(16);  /* the one before is lost */
  return 0;
}
SOURCE
if clang -g -fsanitize=fuzzer,address "$work/real/leak.c" -o "$work/real/build/fuzz/leak_fuzz" 2>/dev/null; then
  printf L >"$work/real/seeds/leak"
  echo "$work/real/seeds" >"$work/real/build/fuzz/leak_fuzz.seeds"
  status=0
  FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$work/real/build" bash "$root/scripts/fuzz.sh" 5 '^leak_fuzz$' >/dev/null 2>&1 ||
    status=$?
  expect "a real target's leak found" "^$work/real/build/findings/leak_fuzz/leak-[0-9a-f]+\$" \
    "$(ls -d "$work/real/build/findings/leak_fuzz"/leak-* 2>/dev/null)"
  expect "the leak's report with the allocation's stack" ' in LLVMFuzzerTestOneInput .*leak\.c' \
    "$(cat "$work/real/build/findings/leak_fuzz"/leak-*.report 2>/dev/null)"
  if [ "$status" -eq 0 ]; then
    echo "FAIL: a run whose target leaks passed" >&2
    failures=$((failures + 1))
  fi
else
  echo "no libFuzzer target builds here: the leak of a real target is not looked for"
fi

status=0
out=$(run 1 quick) || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: a run of a quick target alone failed:" >&2
  echo "$out" >&2
  failures=$((failures + 1))
fi
# Each of the three fails a run on its own.
for pair in '^(quick|fault)_fuzz$' '^(quick|uncounted)_fuzz$' '^(quick|slow)_fuzz$'; do
  status=0
  out=$(run 1 "$pair") || status=$?
  if [ "$status" -eq 0 ]; then
    echo "FAIL: a run of $pair passed:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
done
status=0
out=$(run 1 nothing_matches) || status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: a run that matched no target passed" >&2
  failures=$((failures + 1))
fi

# A run stopped while a target runs: the target stops before its folder
# goes, so it leaves no false finding behind (a stand-in that notes when
# its folder vanished under it).
cat >"$work/build/fuzz/lingering_fuzz" <<STAND_IN
#!/usr/bin/env bash
trap 'exit 0' TERM
echo \$\$ >"$work/lingering.pid"
while [ -d "\$TMPDIR" ]; do sleep 0.05; done
echo "its folder went while it ran" >"$work/lingering.lost"
exit 1
STAND_IN
chmod +x "$work/build/fuzz/lingering_fuzz"
FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$work/build" bash "$root/scripts/fuzz.sh" 600 '^lingering_fuzz$' >/dev/null 2>&1 &
script=$!
while [ ! -s "$work/lingering.pid" ]; do sleep 0.05; done
kill -TERM "$script"
wait "$script" || true
target=$(cat "$work/lingering.pid")
while kill -0 "$target" 2>/dev/null; do sleep 0.05; done
if [ -e "$work/lingering.lost" ]; then
  echo "FAIL: a stopped run took the folder from under a running target" >&2
  failures=$((failures + 1))
fi
if [ -e "$work/build/findings/lingering_fuzz/result" ]; then
  echo "FAIL: a stopped run left a result for the target it stopped: $(cat "$work/build/findings/lingering_fuzz/result")" >&2
  failures=$((failures + 1))
fi

# A target that does not end on SIGTERM (stuck, or deaf to it) is killed
# after the grace: the stopped run ends, and the folder goes only after it.
cat >"$work/build/fuzz/deaf_fuzz" <<STAND_IN
#!/usr/bin/env bash
trap '' TERM
echo \$\$ >"$work/deaf.pid"
for ((i = 0; i < 6000; ++i)); do [ -d "\$TMPDIR" ] || break; sleep 0.05; done
[ -d "\$TMPDIR" ] || echo "its folder went while it ran" >"$work/deaf.lost"
exit 1
STAND_IN
chmod +x "$work/build/fuzz/deaf_fuzz"
FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$work/build" FUZZ_STOP_GRACE=1 bash "$root/scripts/fuzz.sh" 600 '^deaf_fuzz$' >/dev/null 2>&1 &
script=$!
while [ ! -s "$work/deaf.pid" ]; do sleep 0.05; done
kill -TERM "$script"
wait "$script" || true
if kill -0 "$(cat "$work/deaf.pid")" 2>/dev/null; then
  echo "FAIL: a target deaf to SIGTERM outlived the stopped run" >&2
  failures=$((failures + 1))
fi
if [ -e "$work/deaf.lost" ] || [ -e "$work/build/findings/deaf_fuzz/result" ]; then
  echo "FAIL: a stopped run left a false finding for a target deaf to SIGTERM" >&2
  failures=$((failures + 1))
fi

# A run stopped while a finding runs again: that run ends too, before its
# folder goes, and the stopped run leaves no result.
cat >"$work/build/fuzz/rerun_fuzz" <<STAND_IN
#!/usr/bin/env bash
for arg in "\$@"; do
  case \$arg in
    -artifact_prefix=*)
      echo input >"\${arg#-artifact_prefix=}crash-1"
      printf '#77\\tNEW    cov: 6\\n==1==ERROR: AddressSanitizer: heap-buffer-overflow\\n'
      echo "Test unit written to \${arg#-artifact_prefix=}crash-1"
      exit 1 ;;
  esac
done
trap 'exit 0' TERM
echo \$\$ >"$work/rerun.pid"
while [ -d "\$TMPDIR" ]; do sleep 0.05; done
echo "its folder went while it ran" >"$work/rerun.lost"
exit 1
STAND_IN
chmod +x "$work/build/fuzz/rerun_fuzz"
FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$work/build" FUZZ_STOP_GRACE=1 bash "$root/scripts/fuzz.sh" 600 '^rerun_fuzz$' \
  >/dev/null 2>&1 &
script=$!
while [ ! -s "$work/rerun.pid" ] && kill -0 "$script" 2>/dev/null; do sleep 0.05; done
kill -TERM "$script" 2>/dev/null || true
wait "$script" || true
if [ ! -s "$work/rerun.pid" ]; then
  echo "FAIL: the finding was not run again" >&2
  failures=$((failures + 1))
elif kill -0 "$(cat "$work/rerun.pid")" 2>/dev/null; then
  echo "FAIL: a finding run again outlived the stopped run" >&2
  failures=$((failures + 1))
  kill -KILL "$(cat "$work/rerun.pid")"
fi
if [ -e "$work/rerun.lost" ] || [ -e "$work/build/findings/rerun_fuzz/result" ]; then
  echo "FAIL: a run stopped while a finding ran again took its folder or left a result" >&2
  failures=$((failures + 1))
fi

# The same on a machine that keeps the re-run's runner from running for
# seconds (held here): the re-run, killed, waits to be reaped, and the stop
# waits with it rather than take it for a target stuck in the kernel (which
# it would leave running after 5 s); the stopped run ends once the runner
# has reaped the re-run and left.
cat >"$work/build/fuzz/held_fuzz" <<STAND_IN
#!/usr/bin/env bash
for arg in "\$@"; do
  case \$arg in
    -artifact_prefix=*)
      echo input >"\${arg#-artifact_prefix=}crash-1"
      echo "Test unit written to \${arg#-artifact_prefix=}crash-1"
      exit 1 ;;
  esac
done
echo "\$TMPDIR" >"$work/held.dir"
echo \$\$ >"$work/held.pid"
while [ -d "\$TMPDIR" ]; do sleep 0.05; done
echo "its folder went while it ran" >"$work/held.lost"
exit 1
STAND_IN
chmod +x "$work/build/fuzz/held_fuzz"
FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$work/build" FUZZ_STOP_GRACE=0 bash "$root/scripts/fuzz.sh" 600 '^held_fuzz$' \
  >/dev/null 2>&1 &
script=$!
while [ ! -s "$work/held.pid" ] && kill -0 "$script" 2>/dev/null; do sleep 0.05; done
if [ ! -s "$work/held.pid" ]; then
  echo "FAIL: the finding was not run again (held runner)" >&2
  failures=$((failures + 1))
else
  rerun=$(cat "$work/held.pid")
  # The stop finds the re-run by the PID its runner notes beside the
  # runner's mark; the runner is held once it has noted it.
  noted="$(dirname "$(cat "$work/held.dir")")/held_fuzz.pid"
  while [ "$(cat "$noted" 2>/dev/null)" != "$rerun" ] && kill -0 "$script" 2>/dev/null; do sleep 0.05; done
  read -r stat <"/proc/$rerun/stat"
  read -r _ runner _ <<<"${stat##*) }"
  kill -STOP "$runner"
  kill -TERM "$script"
  # Held past the 5 s after which the stop leaves a target still running.
  held_until=$((SECONDS + 10))
  while kill -0 "$script" 2>/dev/null && [ "$SECONDS" -lt "$held_until" ]; do sleep 0.1; done
  if ! kill -0 "$script" 2>/dev/null; then
    echo "FAIL: a stopped run ended while the finding's re-run, killed, waited for its held runner" >&2
    failures=$((failures + 1))
  fi
  kill -CONT "$runner"
  wait "$script" || true
  if kill -0 "$rerun" 2>/dev/null; then
    echo "FAIL: a finding run again outlived the stopped run (held runner)" >&2
    failures=$((failures + 1))
    kill -KILL "$rerun"
  fi
  if [ -e "$work/held.lost" ] || [ -e "$work/build/findings/held_fuzz/result" ]; then
    echo "FAIL: a run stopped while a held runner's re-run ended took its folder or left a result" >&2
    failures=$((failures + 1))
  fi
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "fuzz script reports: every case as expected"
