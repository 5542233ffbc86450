# Sourced by scripts/run.sh and scripts/test.sh: both configure the one build
# folder alike (optimised as the program runs, without debug information), so
# that neither rebuilds what the other built.
#   configure_build <build dir> [extra cmake args]
configure_build() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" "$@"
}
