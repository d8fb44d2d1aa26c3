#!/usr/bin/env bash
# Starts the real program with its SDL window under a virtual X server on a
# fresh program folder, lets it run briefly, and checks from the program's
# report that the SDL backend showed the main window with its caption drawn.
# Usage: smoke.sh <brondel> <make_sample_folder>; exit 77 = skipped.
set -u
command -v xvfb-run >/dev/null || exit 77
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$2" "$dir/program" >/dev/null || exit 1
cd "$dir/program"
BRONDEL_SINGLE_COPY_DIR="$dir" BRONDEL_SMOKE_EXIT_AFTER_MS=1500 BRONDEL_SMOKE_PNG="$dir/shot.png" \
  BRONDEL_SMOKE_REPORT="$dir/report.txt" SDL_VIDEODRIVER=x11 timeout 60 xvfb-run -a "$1"
rc=$?
if [ $rc -ne 0 ]; then echo "brondel exited with $rc"; exit 1; fi
[ -s "$dir/shot.png" ] || { echo "no desktop image saved"; exit 1; }
cat "$dir/report.txt"
grep -qx "backend=sdl" "$dir/report.txt" || { echo "not the SDL backend"; exit 1; }
grep -qx "main-window-visible=1" "$dir/report.txt" || { echo "main window not shown"; exit 1; }
# The active caption is dark blue: little red and green, much blue.
caption=$(sed -n 's/^caption=//p' "$dir/report.txt")
IFS=, read -r r g b <<<"$caption"
if [ -z "$b" ] || [ "$r" -ge 60 ] || [ "$g" -ge 60 ] || [ "$b" -le 100 ]; then
  echo "caption pixel $caption is not the active caption colour"; exit 1
fi
echo "main window shown"
