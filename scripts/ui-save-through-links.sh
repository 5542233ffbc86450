#!/usr/bin/env bash
# Saving the parameters never writes through a link a hostile local user laid
# in the program's folder under the Windows root: torvik lies in a fresh
# root (winroot init) as C:\TORVIK, and its temporary TORVIK.$$$ is
#   symlink    a symbolic link to a file outside the root
#   hardlink   a second name of a read-only file outside the root
# Parameter > Sichern must leave the outside file as it was (bytes, mode,
# link count) and TORVIK.TPI a file of its own holding the saved parameters.
# The start removes a symbolic link at the temporary's name; a second name
# there is a file, which the save leaves as it is (never written through,
# its link count kept).
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-save-through-links.sh <build folder> <case>;
# run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# The program in the root's C:\TORVIK; its folder stays reachable as
# $work/prog, where the session starts it (the program finds its files by
# its own real path).
TORVIK_WINDOWS_ROOT="$work/windows" "$build/bin/winroot" init
program_folder="$work/windows/c/TORVIK"
mkdir -p "$program_folder"
mv "$work/prog/torvik" "$program_folder/torvik"
rmdir "$work/prog"
ln -s "$program_folder" "$work/prog"
printf 'TOP=5000\r\nMBC=0\r\n' > "$program_folder/TORVIK.TPI"

outside="$work/outside"
mkdir -p "$outside"
printf 'outside, not to be written\n' > "$outside/target.txt"
case "$case_name" in
  symlink) ln -s "$outside/target.txt" "$program_folder/TORVIK.\$\$\$" ;;
  hardlink)
    chmod 0444 "$outside/target.txt"
    ln "$outside/target.txt" "$program_folder/TORVIK.\$\$\$"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
state() { echo "$(stat -c "%a %h %s" "$1") $(sha256sum < "$1" | cut -c1-16)"; }
before=$(state "$outside/target.txt")

printf 'wait online\nclick ParamSichern\nquit\n' > "$work/script.txt"
start_controller --referenced
start_torvik
await_torvik_end

after=$(state "$outside/target.txt")
if [ "$after" != "$before" ]; then
  echo "the outside file changed: before '$before', after '$after'"; cat "$work/program.out"; exit 1
fi
if [ -L "$program_folder/TORVIK.\$\$\$" ]; then
  echo "a link stayed at TORVIK.\$\$\$:"; ls -l "$program_folder"; exit 1
fi
if [ "$case_name" = hardlink ] && [ "$(state "$program_folder/TORVIK.\$\$\$")" != "$after" ]; then
  echo "the second name at TORVIK.\$\$\$ is not the outside file any more:"; ls -l "$program_folder"; exit 1
fi
tpi="$program_folder/TORVIK.TPI"
if [ -L "$tpi" ] || [ ! -f "$tpi" ] || [ "$(stat -c %h "$tpi")" != 1 ]; then
  echo "TORVIK.TPI is no file of its own:"; ls -l "$program_folder"; exit 1
fi
# The saved parameters, the seeded ones among them, in CR LF lines.
if ! grep -q $'^TOP=5000\r$' "$tpi" || [ "$(wc -l < "$tpi")" -lt 10 ]; then
  echo "TORVIK.TPI does not hold the saved parameters:"; head -20 "$tpi"; cat "$work/program.out"; exit 1
fi
if grep -q 'Kann keine Datei anlegen' "$work/program.out"; then
  echo "the save failed:"; grep '^box ' "$work/program.out"; exit 1
fi
echo "$case_name: outside file unchanged ($after), TORVIK.TPI $(wc -l < "$tpi") lines"
