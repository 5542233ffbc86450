#!/usr/bin/env bash
# Installs what is missing, builds the main program with the libraries and
# tools beside it, and starts it on the software controller, the real-time
# driver library and its simulated machine. Usage: scripts/run.sh [torvik args]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
scripts/install-deps.sh
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
# What it does, as it does it: the configure summary, then the build's
# progress ("[done/total] step"); a build already up to date says so at once.
echo "run.sh: configuring $build (CMake, Ninja)"
configure_build "$build"
# Only what runs here: the program (with its language files), the controller
# and driver libraries, and the tools the README names beside them. The tests
# are built by scripts/test.sh, in the same folder.
echo "run.sh: building torvik, libtvlink.so, libvemrel.so, winroot and controller_sim_pty"
cmake --build "$build" -j "$(nproc)" --target torvik tvlink vemrel winroot controller_sim_pty

# The parameter files of the simulated machine, on the first run only: the
# controller's beside libtvlink.so, the program's beside the program. A file
# already there (under any case of its name) is the user's own and stays.
install_once() {
  local source=$1 name=$2
  shift 2
  local present taken
  for present in "$build/bin"/*; do
    present=$(basename "$present")
    for taken in "$name" "$@"; do
      if [ "${present,,}" = "${taken,,}" ]; then return; fi
    done
  done
  cp "$source" "$build/bin/$name"
  echo "installed $build/bin/$name for the simulated machine"
}
install_once softctl/machine/TVLINK.SYS TVLINK.SYS
# The program reads TORVIK.TPI, else the template TORVIK.TTI.
install_once softctl/machine/TORVIK.TPI TORVIK.TPI TORVIK.TTI
exec "$build/bin/torvik" "$@"
