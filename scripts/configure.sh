# Sourced by the build scripts: each option set of the suite's builds is
# written once here.
#   configure_build <build dir> [extra cmake args]: the build scripts/run.sh
#     and scripts/test.sh share (optimised as the program runs, without
#     debug information), so that neither rebuilds what the other built.
#   configure_fuzz_build <build dir> [extra cmake args]: scripts/fuzz.sh's
#     (clang, libFuzzer, the address and undefined-behaviour sanitizers, no
#     tests, GUI or benchmarks).
#   configure_sanitize_build <build dir> <address,undefined | thread> [extra
#     cmake args]: scripts/sanitize.sh's.
# scripts/check-configure.sh configures the last two in the suite's tests,
# so that neither breaks unseen.
configure_build() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" "$@"
}

configure_fuzz_build() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTORVIK_FUZZ=ON -DTORVIK_SANITIZE=address,undefined \
    -DTORVIK_BUILD_GUI=OFF -DTORVIK_BUILD_BENCH=OFF -DBUILD_TESTING=OFF "$@"
}

configure_sanitize_build() {
  local build=$1 sanitizers=$2
  shift 2
  local launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_SANITIZE="$sanitizers" \
    -DTORVIK_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    "${launcher[@]}" "$@"
}
