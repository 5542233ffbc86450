#!/usr/bin/env bash
# Installs what the suite needs, builds it and starts the main program on the
# software controller, the real-time driver library and its simulated machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
# The controller reads its parameter file beside libtvlink.so; on a first run
# it gets the one that matches the simulated machine, a user's own stays.
if ! ls build/bin | grep -qix 'tvlink.sys'; then
  cp softctl/machine/TVLINK.SYS build/bin/TVLINK.SYS
fi
exec build/bin/torvik "$@"
