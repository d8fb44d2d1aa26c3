#!/usr/bin/env bash
# Two copies of the real program in one program folder, each with a
# single-copy folder of its own (two users of one installation). The first
# runs in its window under a virtual X server and holds the demonstration
# project for a command (Vetting > Generate Vetting Sheets, its first box
# left open); the work files it uses are planted beside it. The second
# starts headless, is refused the project and ends. Each trial counts
# whether the open-projects list and the first copy's work files are still
# there while the first runs, and whether the list still names the project
# once the first has ended (so that the next start opens it).
# Usage: two_copies.sh <brondel> <make_sample_folder> <make_sample_data> [trials]
# BRONDEL_XVFB_DISPLAY: the first display number to try; exit 77 = skipped.
set -u
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v python3 >/dev/null || exit 77
# The trials run inside one virtual X server, on the first free display
# from BRONDEL_XVFB_DISPLAY on.
if [ -z "${TWO_COPIES_DISPLAY_UP:-}" ]; then
  TWO_COPIES_DISPLAY_UP=1 exec timeout 600 xvfb-run -a -n "${BRONDEL_XVFB_DISPLAY:-91}" -s "-screen 0 1280x1024x24" \
    "$0" "$@"
fi
program=$(realpath "$1")
trials=${4:-2}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$2" "$dir/pristine" >/dev/null || exit 1
"$3" "$dir/pristine/data" "$dir/pristine" >/dev/null || exit 1
printf '"DEMO"\r\n' >"$dir/pristine/Estimate.v6"

# 0 when another process holds a write lock on the file (F_OFD_GETLK).
held_exclusively() {
  python3 - "$1" <<'PY'
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
probe = struct.pack("hhqqi", fcntl.F_RDLCK, 0, 0, 0, 0)
got = fcntl.fcntl(fd, 36, probe)  # F_OFD_GETLK
sys.exit(0 if struct.unpack("hhqqi", got)[0] == fcntl.F_WRLCK else 1)
PY
}

refused=0 kept_list=0 kept_work=0 kept_after=0 held=0
for trial in $(seq "$trials"); do
  t="$dir/t$trial"
  cp -a "$dir/pristine" "$t"
  mkdir -m 700 "$t.a" "$t.b"
  (cd "$t" && BRONDEL_SINGLE_COPY_DIR="$t.a" BRONDEL_SMOKE_EXIT_AFTER_MS=10000 SDL_VIDEODRIVER=x11 \
    exec "$program" >/dev/null 2>&1) &
  first=$!
  win=
  for _ in $(seq 100); do
    win=$(xdotool search --name '^Brondel' 2>/dev/null | tail -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  sleep 1
  xdotool windowfocus "$win" 2>/dev/null
  xdotool key alt+v
  sleep 0.3
  xdotool key g
  ok=0
  for _ in $(seq 50); do
    if held_exclusively "$t/data/DEMO.Dir/DEMO.Control"; then ok=1; break; fi
    sleep 0.1
  done
  held=$((held + ok))
  # The first copy's work files while it runs.
  echo undo >"$t/first.tmp"
  echo staged >"$t/1.transfer"
  mkdir -p "$t/celldir" && echo cell >"$t/celldir/c1"
  (cd "$t" && BRONDEL_BACKEND=headless BRONDEL_SINGLE_COPY_DIR="$t.b" BRONDEL_SMOKE_EXIT_AFTER_MS=1500 \
    BRONDEL_SMOKE_REPORT="$t.b/report" timeout 60 "$program" >/dev/null 2>&1)
  grep -q 'open-projects=0' "$t.b/report" 2>/dev/null && refused=$((refused + 1))
  grep -q DEMO "$t/Estimate.v6" 2>/dev/null && kept_list=$((kept_list + 1))
  [ -f "$t/first.tmp" ] && [ -f "$t/1.transfer" ] && [ -f "$t/celldir/c1" ] && kept_work=$((kept_work + 1))
  # The first copy's box goes; it ends on its timer.
  for _ in 1 2 3; do
    xdotool key --window "$win" Escape 2>/dev/null
    sleep 0.3
  done
  wait "$first"
  grep -q DEMO "$t/Estimate.v6" 2>/dev/null && kept_after=$((kept_after + 1))
  rm -rf "$t" "$t.a" "$t.b"
done
echo "trials=$trials held-for-a-command=$held second-refused=$refused list-kept-while-first-runs=$kept_list" \
  "work-files-kept=$kept_work list-names-project-after=$kept_after"
[ "$held" = "$trials" ] && [ "$kept_list" = "$trials" ] && [ "$kept_work" = "$trials" ] && [ "$kept_after" = "$trials" ]
