#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, test and run.
set -euo pipefail
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
$sudo_cmd apt-get update
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
  cmake ninja-build g++ pkg-config binutils \
  libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev libgl-dev \
  libjpeg-dev libbz2-dev
