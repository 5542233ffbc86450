# Sourced by the screenshot scripts that operate torvik with a UI script: a
# work folder with the program in prog/ (removed at exit, with every process
# started here and the kernel objects these held), a virtual X server, and
# the test controller on a pty.
#   start_display               DISPLAY for the programs in $display
#   start_controller [args]     controller_sim_pty with args; its pty in $port
#   start_torvik [args]         torvik in $work/prog running $work/script.txt, with
#                               its command line args (a job file, "pro" for the
#                               protocol trace $work/prog/torvik.PRO); its pid in
#                               $program, its output in $work/program.out,
#                               its standard error in $work/program.err.
#                               A scripted test's script waits for what it checks
#                               (program/ui_script.h): one with a "sleep" step is
#                               refused unless it takes pictures
#   await_torvik_end            waits up to 280 s for torvik to end (else kills it
#                               and fails with its output), fails when a step of
#                               the script gave up waiting, then ends the
#                               controller, which writes its transcript (every
#                               line torvik wrote before it ended)
#   received_lines              the lines the controller received, one a line
#   require_received <line> <message>
#                               fails with the message, torvik's output and the
#                               controller's last lines unless it received <line>
#   received_after <line>       the lines it received after the first <line>, up
#                               to the next "@M" (the offline link's first poll)
#   stops_after <line>          how many stops ("@B") it received after the first <line>
#   require_two_stops_after <line> <name>
#                               their count in $stops; fails with torvik's output
#                               unless it is 2 or more (<name>: the line, as told)
#   fail <message>              fails with the message, torvik's output and the
#                               controller's last 60 lines (a script may define
#                               its own after sourcing this)
#   use_simulated_machine       the controller and driver libraries and the
#                               simulated machine's parameter files beside the
#                               program, as scripts/run.sh lays them out
#   window_of <title part>      the id of torvik's window whose title holds it
#   demo_job_lines              script lines: open $work/prog/DEMO.PLT, start the job
#   zigzag_plt <path> <lines> <step>
#                               an HPGL job of tool 1 that runs long: <lines>
#                               pen-down lines between X 0 and 100 mm, each
#                               <step> HPGL units (25 um) up in Y
# Needs $build (the build folder) set before; Xvfb (package xvfb) and
# xwininfo (x11-utils), unless UI_SESSION_OFFSCREEN=1 says that the run uses
# the offscreen platform and takes no pictures (the scripted tests): then
# torvik runs without an X server, its home in the work folder.
# A check looks for a line in text it holds with a here-string
# (grep -q '...' <<<"$text"), never through "printf ... | grep -q": under
# pipefail, grep's exit at the first match can end the printf with SIGPIPE
# mid-write, and on a busy machine that turns a match into a miss.
# shellcheck source=scripts/need-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/need-tools.sh"
[ "${UI_SESSION_OFFSCREEN:-0}" = 1 ] || need_tools Xvfb xwininfo import
work=$(mktemp -d)
pids=()
# The named kernel objects in /dev/shm that a process started here holds or
# maps: a program that is killed leaves them behind. Nothing for an id that
# no longer names a child of this script (one that ended may be another's).
kernel_objects_of() {
  local parent fd
  parent=$(awk '{sub(/.*\) /, ""); print $2}' /proc/"$1"/stat 2>/dev/null || true)
  [ "$parent" = "$$" ] || return 0
  { for fd in /proc/"$1"/fd/*; do readlink "$fd"; done; awk '{print $6}' /proc/"$1"/maps; } 2>/dev/null |
    grep '^/dev/shm/' | sort -u || true
}
# Ends the process with the signal and waits for it; the kernel objects it
# held go too (a killed torvik's would stay for good).
end_process() {
  local objects
  objects=$(kernel_objects_of "$1")
  kill -s "$2" "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  if [ -n "$objects" ]; then printf '%s\n' "$objects" | while IFS= read -r object; do rm -f "$object"; done; fi
}
cleanup() {
  for pid in "${pids[@]}"; do end_process "$pid" TERM; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/prog" "$work/windows"
cp "$build/bin/torvik" "$work/prog/torvik"
if [ "${UI_SESSION_OFFSCREEN:-0}" = 1 ]; then
  display=""
  export QT_QPA_PLATFORM=offscreen TORVIK_CALIBRATION_MS=100 HOME="$work" XDG_RUNTIME_DIR="$work"
fi

start_display() {
  display=":$((100 + $$ % 100))"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
}

# Waits (polling every 0.1 s, up to $2 polls) until the command $1 succeeds.
await() {
  local _
  for _ in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

start_controller() {
  "$build/bin/controller_sim_pty" "$@" > "$work/sim.out" &
  pids+=($!)
  if ! await '[ -n "$(head -n 1 "$work/sim.out")" ]' 600; then
    echo "controller_sim_pty did not name its pty"; exit 1
  fi
  port=$(head -n 1 "$work/sim.out")
}

# The UI script prints "shot <name>" when a picture is to be taken. The
# libraries laid beside the program come first: the controller library reads
# its parameter file (TVLINK.SYS) from its own folder.
start_torvik() {
  if [ "${UI_SESSION_OFFSCREEN:-0}" = 1 ] && grep -qE '^[[:space:]]*sleep' "$work/script.txt"; then
    echo "a scripted test waits for the state it checks, never for a time: no 'sleep' step"; exit 2
  fi
  (cd "$work/prog" && exec env DISPLAY="$display" TORVIK_WINDOWS_ROOT="$work/windows" TORVIK_COM1="$port" \
    TORVIK_UI_SCRIPT="$work/script.txt" ${TORVIK_UI_SCRIPT_TRACE:+TORVIK_UI_SCRIPT_TRACE=1} LD_LIBRARY_PATH="$work/prog:$build/bin" ./torvik "$@") > "$work/program.out" 2> "$work/program.err" &
  program=$!
  pids+=($program)
}

# The whole control in simulation, as scripts/run.sh lays it out: the
# controller and driver libraries beside the program, with the simulated
# machine's parameter files.
use_simulated_machine() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cp "$build/bin/libtvlink.so" "$build/bin/libvemrel.so" "$build/bin/libvemrel.sys" "$work/prog/"
  cp "$root/softctl/machine/TVLINK.SYS" "$root/softctl/machine/TORVIK.TPI" "$work/prog/"
}

# The UI script's lines that open $work/prog/DEMO.PLT and start it as a job.
demo_job_lines() {
  printf 'file %s\nclick Oeffnen1\nwait loaded\nanswer TFrage 1\nclick StartBtn\nwait job\n' "$work/prog/DEMO.PLT"
}

zigzag_plt() {
  local i
  {
    printf 'IN;SP1;PU0,0;'
    for i in $(seq "$2"); do printf 'PD%d,%d;' $(((i % 2) * 4000)) $((i * $3)); done
    printf 'PU0,0;\n'
  } > "$1"
}

window_of() {
  DISPLAY=$display xwininfo -root -tree | awk -v title="$1" 'index($0, title) && /"torvik"/ {print $1; exit}'
}

await_torvik_end() {
  if ! await '! kill -0 "$program" 2>/dev/null' 2800; then
    end_process "$program" KILL
    echo "torvik did not end within 280 s"; cat "$work/program.out"; exit 1
  fi
  local pid
  for pid in "${pids[@]}"; do
    if [ "$pid" != "$program" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  done
  if grep -q '^script: gave up' "$work/program.out"; then
    echo "the UI script gave up waiting:"; cat "$work/program.out"; tail -40 "$work/sim.out" 2>/dev/null; exit 1
  fi
}

fail() {
  echo "$1"; cat "$work/program.out"; tail -60 "$work/sim.out" 2>/dev/null; exit 1
}

received_lines() { grep "^> " "$work/sim.out" | cut -c3- || true; }

require_received() {
  if ! grep -qxF "> $1" "$work/sim.out"; then
    echo "$2"; cat "$work/program.out"; tail -40 "$work/sim.out"; exit 1
  fi
}

received_after() {
  received_lines | awk -v line="$1" 'seen && $0 == "@M" {exit} seen {print} !seen && $0 == line {seen = 1}'
}

stops_after() {
  received_lines | awk -v line="$1" 'seen && $0 == "@B" {stops++} !seen && $0 == line {seen = 1} END {print stops + 0}'
}

require_two_stops_after() {
  stops=$(stops_after "$1")
  if [ "$stops" -lt 2 ]; then
    echo "expected the stop twice after $2, saw $stops"; cat "$work/program.out"; exit 1
  fi
}
