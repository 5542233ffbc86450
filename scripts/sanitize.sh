#!/usr/bin/env bash
# Builds the suite under sanitizers and runs its tests; any report fails the run.
# Usage: scripts/sanitize.sh [address,undefined | thread] [ctest -R regex]
#   address,undefined (the default): every test, memory errors, undefined
#     behaviour and leaks.
#   thread: the thread code: every test of the class library, of the
#     platform's threads, timers, port-write gate and fatal end, of the
#     driver library (its probe programs that die of signals among them),
#     of the step output's timer thread against the cycle, and the
#     controller's host link, job stream thread and real-time callbacks,
#     its real-time module on the driver library, and the whole controller
#     on the driver's callback thread (its link closed and opened under it);
#     only their programs are built.
# JOBS sets the build's and the run's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers=${1:-address,undefined}
# Thread mode: programs whose every test runs, and programs of which only
# the suites of their threads run.
whole_programs=(classlib_tests platform_system_thread_test platform_threaded_timer_test
  platform_thread_local_values_test platform_port_write_gate_test platform_fatal_end_test rtlib_core_tests
  rtlib_library_tests softctl_timer_thread_lock_tests)
thread_suites='TvlinkHostLinkTest|TvlinkJobStreamThreadTest|RtCallbacksTest|DriverRtModuleTest|DriverControllerTest'
targets=()
case "$sanitizers" in
  address,undefined) build=${BUILD_DIR:-build-asan} ;;
  thread)
    build=${BUILD_DIR:-build-tsan}
    targets=(--target "${whole_programs[@]}" softctl_link_tests softctl_mode_tests softctl_driver_tests) ;;
  *) echo "usage: $0 [address,undefined | thread] [test regex]" >&2; exit 2 ;;
esac
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
configure_sanitize_build "$build" "$sanitizers"
jobs=${JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" "${targets[@]}"
tests=${2:-.}
if [ "$sanitizers" = thread ] && [ -z "${2:-}" ]; then
  suites=$thread_suites
  for program in "${whole_programs[@]}"; do
    for suite in $("$build/tests/$program" --gtest_list_tests | grep -E '^[A-Za-z0-9_]+\.$'); do
      suites+="|${suite%.}"
    done
  done
  tests="^($suites)\\."
fi
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
# The processor faults go to the programs' own handler (the fatal end's,
# whose tests die of faults on purpose), not the thread sanitizer's report.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 -R "$tests"
