#!/usr/bin/env bash
# Takes a screenshot of torvik started with an English language file beside it
# (the tests' app/ui/tests/fixtures/english.lng), its File menu open, on a
# virtual X server: scripts/screenshot-language.sh [build dir] [output PNG]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
LANGUAGE_FILE="$root/app/ui/tests/fixtures/english.lng" OPEN_MENU="${OPEN_MENU:-alt+f}" \
  exec "$root/scripts/screenshot-main-window.sh" "${1:-$root/build}" "${2:-$root/docs/main-window-english.png}"
