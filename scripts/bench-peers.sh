#!/usr/bin/env bash
# Times the job loader against established converters on the same large files,
# one whole process each, in paired runs (ours, then the peer), and prints one
# line per format: "hpgl ours 0.120 s peer 0.650 s ratio 5.4" (medians of the
# runs; "skipped" with the reason when a peer is missing).
#   hpgl: hp2xx -q -m fig          on 1 M points tiled from the HPGL fixture
#   din:  rs274 -g file /dev/null  on 1 M lines of G1/G2/G3 tiled from the DIN/ISO fixture
#   ps:   pstoedit -q -f hpgl      on an Illustrator-style file tiled from the EPS fixture
# "ours" is bench/job_load_cli: the first load of the main program (conversion,
# post passes, the watch step after it) in a process of its own.
# With GNU time installed, a comment line per format gives the peak memory
# (maximum resident set) of one more run of each.
# Not part of the test run. Usage: scripts/bench-peers.sh [runs, default 5]
# Environment: BUILD_DIR (default build), PEERS_DIR (default build-peers).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build}
peers=${PEERS_DIR:-build-peers}
fixtures=app/job/tests/fixtures
mkdir -p "$peers"
peers=$(cd "$peers" && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null 2>&1; then sudo "$@"; else return 1; fi
}

# hp2xx and pstoedit (with ghostscript) are small enough to install.
install_peers() {
  local missing=()
  command -v hp2xx >/dev/null 2>&1 || missing+=(hp2xx)
  command -v pstoedit >/dev/null 2>&1 || missing+=(pstoedit)
  [ ${#missing[@]} -eq 0 ] && return 0
  as_root apt-get update >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    echo "note: could not install ${missing[*]}" >&2
}

# rs274 ships in linuxcnc-uspace, whose installation pulls in about 136
# packages (about 320 MB: Python, Tk, GTK, udev). Too much for a benchmark
# peer, so only that package and libboost-python (about 22 MB) are downloaded
# and unpacked into $peers; nothing is installed. Prints the rs274 command.
rs274_command() {
  local root="$peers/linuxcnc"
  local libs="$root/usr/lib:$root/usr/lib/x86_64-linux-gnu"
  if [ ! -x "$root/usr/bin/rs274" ]; then
    mkdir -p "$root"
    (cd "$peers" && apt-get download linuxcnc-uspace libboost-python1.74.0 >/dev/null 2>&1) || return 1
    local deb
    for deb in "$peers"/linuxcnc-uspace_*.deb "$peers"/libboost-python1.74.0_*.deb; do
      [ -f "$deb" ] || return 1
      dpkg -x "$deb" "$root"
    done
    rm -f "$peers"/*.deb
  fi
  [ -x "$root/usr/bin/rs274" ] || return 1
  # It also needs the system's libpython3.11; without it the peer is skipped.
  if LD_LIBRARY_PATH=$libs ldd "$root/usr/bin/rs274" 2>/dev/null | grep -q "not found"; then return 1; fi
  : >"$peers/tool.tbl"
  echo "env LD_LIBRARY_PATH=$libs $root/usr/bin/rs274 -t $peers/tool.tbl -g"
}

# 1 M points: copies of the fixture's drawing in a grid, each statement
# moved to its copy's place; IN and SP once at the start.
make_hpgl() {
  awk -v copies=166667 '
    { text = text $0 "\n" }
    END {
      n = split(text, stmt, ";")
      printf "IN;SP1;\n"
      for (k = 0; k < copies; ++k) {
        ox = (k % 400) * 400; oy = int(k / 400) * 400
        for (i = 1; i <= n; ++i) {
          s = stmt[i]; lead = ""
          while (substr(s, 1, 1) == "\n") { lead = lead "\n"; s = substr(s, 2) }
          cmd = toupper(substr(s, 1, 2))
          if (cmd == "IN" || cmd == "SP" || s == "") { printf "%s", lead; continue }
          out = substr(s, 1, 2); m = split(substr(s, 3), v, ",")
          for (j = 1; j <= m; ++j) out = out (j > 1 ? "," : "") (v[j] + (j % 2 ? ox : oy))
          printf "%s%s;", lead, out
        }
      }
      printf "\n"
    }' "$fixtures/lines_lf.plt"
}

# 1 M lines: the fixture's moves from its first line move to its last absolute
# one (G1, G3, G2 in the radius form, G1), tiled with X/Y moved per copy.
make_din() {
  awk -v lines=1000000 '
    /G1 X/ && !started { started = 1 }
    /G91/ { started = 0; done = 1 }
    started && !done {
      sub(/;.*/, ""); sub(/^N[0-9]+ */, ""); sub(/ +$/, "")
      tile[++count] = $0
    }
    END {
      printf "G90 G17\nG0 X0 Y0 Z5\nG1 Z-1 F300\n"
      for (k = 0; written < lines; ++k) {
        ox = (k % 500) * 10; oy = int(k / 500) * 10
        for (i = 1; i <= count && written < lines; ++i) {
          m = split(tile[i], w, " "); out = ""
          for (j = 1; j <= m; ++j) {
            c = substr(w[j], 1, 1); v = substr(w[j], 2)
            if (c == "X") w[j] = "X" (v + ox)
            if (c == "Y") w[j] = "Y" (v + oy)
            out = out (j > 1 ? " " : "") w[j]
          }
          print out; ++written
        }
      }
      printf "G0 Z5\nM2\n"
    }' "$fixtures/din_mill_lf.cnc"
}

# The fixture's well-formed path lines (m, l, c, v, y and k with their full
# operands) in a grid of copies, each path stroked, behind a prolog that
# defines the Illustrator operators for PostScript interpreters.
make_ps() {
  awk -v copies=111112 '
    BEGIN { want["m"] = 2; want["l"] = 2; want["c"] = 6; want["v"] = 4; want["y"] = 4; want["k"] = 4 }
    /^[-0-9]/ && !/,/ {
      op = $NF
      if ((op in want) && NF - 1 == want[op]) path[++count] = $0
    }
    END {
      print "%!PS-Adobe-3.0 EPSF-3.0"
      print "%%Creator: Adobe Illustrator(R) 8.0"
      print "%%BoundingBox: 0 0 16000 20000"
      print "%%BeginProlog"
      print "/m {moveto} def /l {lineto} def /c {curveto} def"
      print "/v {currentpoint 6 2 roll curveto} def /y {2 copy curveto} def"
      print "/k {setcmykcolor} def /S {stroke} def"
      print "%%EndProlog"
      for (k = 0; k < copies; ++k) {
        ox = (k % 400) * 40; oy = int(k / 400) * 40
        for (i = 1; i <= count; ++i) {
          n = split(path[i], w, " "); out = ""
          for (j = 1; j < n; ++j) out = out (w[n] == "k" ? w[j] : w[j] + (j % 2 ? ox : oy)) " "
          print out w[n]
        }
        print "S"
      }
      print "showpage"
      print "%%EOF"
    }' "$fixtures/postscript_lf.eps"
}

seconds_of() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# Peak resident memory of one run in MB; "?" without GNU time.
peak_mb_of() {
  [ -x /usr/bin/time ] || { echo "?"; return 0; }
  local out
  out=$(mktemp)
  /usr/bin/time -f "%M" -o "$out" "$@" >/dev/null 2>&1 || true
  awk '{ kb = $1 } END { printf "%.0f", kb / 1024 }' "$out"
  rm -f "$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare <format> <input> <peer command or empty> <skip reason> <peer output args...>
compare() {
  local format=$1 input=$2 peer=$3 reason=$4
  shift 4
  if [ -z "$peer" ]; then
    echo "$format skipped ($reason)"
    return 0
  fi
  local ours_times=() peer_times=()
  for ((i = 0; i < runs; ++i)); do
    ours_times+=("$(seconds_of "$build/bench/job_load_cli" "$format" "$input")")
    # shellcheck disable=SC2086
    peer_times+=("$(seconds_of $peer "$input" "$@")")
  done
  local ours theirs
  ours=$(printf '%s\n' "${ours_times[@]}" | median)
  theirs=$(printf '%s\n' "${peer_times[@]}" | median)
  awk -v f="$format" -v o="$ours" -v p="$theirs" 'BEGIN { printf "%s ours %.3f s peer %.3f s ratio %.1f\n", f, o, p, p / o }'
  # shellcheck disable=SC2086
  echo "# $format peak memory ours $(peak_mb_of "$build/bench/job_load_cli" "$format" "$input") MB peer $(peak_mb_of $peer "$input" "$@") MB"
}

cmake --build "$build" -j 4 --target job_load_cli >/dev/null
install_peers
data="$peers/inputs"
mkdir -p "$data"
[ -s "$data/big.plt" ] || make_hpgl >"$data/big.plt"
[ -s "$data/big.ngc" ] || make_din >"$data/big.ngc"
[ -s "$data/big.eps" ] || make_ps >"$data/big.eps"
# What each file holds, as our loader sees it.
for f in "hpgl big.plt" "din big.ngc" "ps big.eps"; do
  set -- $f
  echo "# $1 $2: $(wc -c <"$data/$2") bytes, $("$build/bench/job_load_cli" "$1" "$data/$2")"
done

hp2xx_cmd=""; command -v hp2xx >/dev/null 2>&1 && hp2xx_cmd="hp2xx -q -m fig -f /dev/null"
pstoedit_cmd=""; command -v pstoedit >/dev/null 2>&1 && pstoedit_cmd="pstoedit -q -f hpgl"
rs274_cmd=$(rs274_command || true)

compare hpgl "$data/big.plt" "$hp2xx_cmd" "hp2xx is not installed"
compare din "$data/big.ngc" "$rs274_cmd" "rs274 could not be unpacked from linuxcnc-uspace or lacks libpython3.11" /dev/null
compare ps "$data/big.eps" "$pstoedit_cmd" "pstoedit is not installed" /dev/null
