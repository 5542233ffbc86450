#!/usr/bin/env bash
# Installs what the suite needs, builds it and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
exec build/bin/torvik "$@"
