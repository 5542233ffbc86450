#!/usr/bin/env bash
# Another process holds a lock of the Windows system as torvik starts in a
# fresh one (a velinst stopped in its registry batch, another user's
# program), until torvik has given it up after the lock wait's limit and
# gone offline, the controller's start refused (error 18) for it:
#   hive               the machine hive's (HKEY_LOCAL_MACHINE.lock), while the
#                      driver library loads and reads its configuration: the
#                      load never hangs the program
#   services           services.lock, while the controller opens the driver
#   hive-for-good      the machine hive's, never let go: the driver, which
#                      reads it as it opens, refuses every start
# Once the holder has let go torvik is online within 45 s of its start,
# without a restart: the offline poll's lines start the controller the lock
# kept from starting. Held for good, it stays offline through its polls with
# one word on the lock on standard error, and ends as asked.
# torvik runs headless (offscreen) with its UI script on the controller
# library and the driver library's simulated machine, with the parameter
# files scripts/run.sh installs. Usage: ui-held-lock.sh <build folder>
# <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

case $case in
  hive | hive-for-good) lock=$work/windows/HKEY_LOCAL_MACHINE.lock ;;
  services) lock=$work/windows/services.lock ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
use_simulated_machine

# The holder: a process of its own with the lock, until the release file is
# made (or the work folder goes with the test).
(
  exec 9>>"$lock"
  flock -x 9
  touch "$work/held"
  while [ ! -e "$work/release" ] && [ -d "$work" ]; do sleep 0.1; done
) &
pids+=($!)
await '[ -e "$work/held" ]' 600 || fail "the holder took no lock on $lock"

for_good=false
[[ $case == *-for-good ]] && for_good=true
if $for_good; then
  # Three offline polls: the lock is tried again, without a word.
  cat > "$work/script.txt" <<SCRIPT
wait offline
wait sent @M
wait sent @M
wait sent @M
wait offline
quit
SCRIPT
else
  cat > "$work/script.txt" <<SCRIPT
wait offline
touch $work/offline
wait online
touch $work/online
quit
SCRIPT
fi
port=""
started=$(date +%s%N)
start_torvik
given_up="$lock: held by pid"
await 'grep -qF "$given_up" "$work/program.err" || ! kill -0 "$program" 2>/dev/null' 1200 ||
  fail "torvik did not give the lock up within 120 s"
grep -qF "$given_up" "$work/program.err" || fail "torvik ended before it gave the lock up: $(cat "$work/program.err")"
if ! $for_good; then
  await '[ -e "$work/offline" ] || ! kill -0 "$program" 2>/dev/null' 1200 || fail "torvik did not go offline"
  [ -e "$work/offline" ] || fail "torvik ended before it went offline"
  touch "$work/release"
  if ! await '[ -e "$work/online" ] || ! kill -0 "$program" 2>/dev/null' 1200 || [ ! -e "$work/online" ]; then
    fail "not online after the lock was let go: $(cat "$work/program.err")"
  fi
  took_ms=$((($(date +%s%N) - started) / 1000000))
  [ "$took_ms" -le 45000 ] || fail "online only $took_ms ms after the start (45000 at most)"
fi
await_torvik_end
said=$(grep -cF "$lock:" "$work/program.err" || true)
[ "$said" -eq 1 ] || fail "the lock was named $said times on standard error: $(cat "$work/program.err")"
cat "$work/program.out"
if $for_good; then
  echo "with $lock held for good torvik stayed offline through three polls, the lock named once"
else
  echo "online $took_ms ms after the start, $lock held by another process until torvik gave it up"
fi
