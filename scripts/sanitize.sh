#!/usr/bin/env bash
# Builds the suite under sanitizers and runs its tests; any report fails the run.
# Usage: scripts/sanitize.sh [address,undefined | thread] [ctest -R regex]
#   address,undefined (the default): every test, memory errors, undefined
#     behaviour and leaks.
#   thread: the tests of the thread code (class library, platform threads and
#     timers, the driver library's callbacks, timers and pipe rings, the
#     controller's host link, job stream thread and real-time callbacks);
#     only their programs are built.
# JOBS sets the build's and the run's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers=${1:-address,undefined}
targets=()
case "$sanitizers" in
  address,undefined) build=${BUILD_DIR:-build-asan}; default_tests='.' ;;
  thread)
    build=${BUILD_DIR:-build-tsan}
    default_tests='^(Bvc|SyncObjects|SystemThread|ThreadedTimer|ThreadLocalValues|CallBack|TimerEngine|TimerTest|PipeRings|TvlinkHostLink|TvlinkJobStreamThread|RtCallbacks)'
    targets=(--target classlib_tests platform_system_thread_test platform_threaded_timer_test
      platform_thread_local_values_test rtlib_core_tests rtlib_java_tests softctl_link_tests softctl_mode_tests
      softctl_driver_tests) ;;
  *) echo "usage: $0 [address,undefined | thread] [test regex]" >&2; exit 2 ;;
esac
tests=${2:-$default_tests}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_SANITIZE="$sanitizers" \
  -DTORVIK_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" "${launcher[@]}"
jobs=${JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 -R "$tests"
