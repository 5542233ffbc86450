#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, test and run
# (clang among them: the tests configure the fuzz build, scripts/check-configure.sh);
# with --screenshots also the tools of the screenshot scripts (Xvfb, xdotool,
# xwininfo, ImageMagick); with --fuzz also clang's libFuzzer runtime, which
# scripts/fuzz.sh links. Packages already installed are left alone, and
# nothing is fetched when none is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libjpeg-dev libbz2-dev libmspack-dev locales
  openjdk-17-jdk-headless
)
for arg in "$@"; do
  case $arg in
    --screenshots) packages+=(xvfb xdotool x11-utils imagemagick) ;;
    --fuzz) packages+=(libclang-rt-14-dev) ;;
    *) echo "usage: $0 [--screenshots] [--fuzz]" >&2; exit 2 ;;
  esac
done
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A German locale, so the tests can show that no parsing depends on it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo_cmd sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $sudo_cmd locale-gen >/dev/null
fi
