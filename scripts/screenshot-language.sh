#!/usr/bin/env bash
# Takes a screenshot of torvik with the language files the build lays beside
# it and English chosen (language 1, the LNG2 file), its File menu open, on a
# virtual X server: scripts/screenshot-language.sh [build dir] [output PNG]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
LANGUAGE=1 OPEN_MENU="${OPEN_MENU:-alt+f}" \
  exec "$root/scripts/screenshot-main-window.sh" "${1:-$root/build}" "${2:-$root/docs/main-window-english.png}"
