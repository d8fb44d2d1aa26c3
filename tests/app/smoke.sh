#!/usr/bin/env bash
# Starts the real program with its SDL window under a virtual X server on a
# fresh program folder and checks from the program's report that the SDL
# backend showed the main window with its caption drawn. Where xdotool is
# there, it also drives the window as a user would: the host window is
# resized (the status strip must move to the new foot) and the calculator is
# opened by its menu keys and given "12.5" and Return by the keyboard (X must
# take 12.5; neither Return nor the menu letters may reach it as digits).
# Usage: smoke.sh <brondel> <make_sample_folder>; exit 77 = skipped.
# BRONDEL_XVFB_DISPLAY: the first display number to try.
set -u
command -v xvfb-run >/dev/null || exit 77
program=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$2" "$dir/program" >/dev/null || exit 1
cd "$dir/program"
drive=0
command -v xdotool >/dev/null && drive=1
cat >"$dir/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Runs inside the virtual X server: the program, and the user's keys.
"$1" &
pid=$!
if [ "$2" = 1 ]; then
  # The host window may be made again while the program starts (slowly
  # under the sanitizers): resize whichever window holds the name until the
  # new size shows, so a window gone in between is not the one asked.
  win=
  for _ in $(seq 100); do
    win=$(xdotool search --name '^Brondel' 2>/dev/null | tail -1)
    if [ -n "$win" ]; then
      sleep 0.5
      win=$(xdotool search --name '^Brondel' 2>/dev/null | tail -1)
      if [ -n "$win" ] && xdotool windowsize "$win" 900 640 2>/dev/null; then
        sleep 0.5
        xdotool getwindowgeometry "$win" 2>/dev/null | grep -q 'Geometry: 900x640' && break
      fi
    fi
    sleep 0.2
  done
  if [ -n "$win" ]; then
    xdotool windowfocus "$win"
    xdotool key alt+s
    sleep 0.3
    xdotool key c
    sleep 0.5
    xdotool type --delay 30 12.5
    xdotool key Return
  fi
fi
wait $pid
SESSION
chmod +x "$dir/session.sh"
after=1500
[ $drive = 1 ] && after=6000
BRONDEL_SINGLE_COPY_DIR="$dir" BRONDEL_SMOKE_EXIT_AFTER_MS=$after BRONDEL_SMOKE_PNG="$dir/shot.png" \
  BRONDEL_SMOKE_REPORT="$dir/report.txt" SDL_VIDEODRIVER=x11 timeout 90 xvfb-run -a -n "${BRONDEL_XVFB_DISPLAY:-99}" "$dir/session.sh" "$program" $drive
rc=$?
if [ $rc -ne 0 ]; then echo "brondel exited with $rc"; exit 1; fi
[ -s "$dir/shot.png" ] || { echo "no desktop image saved"; exit 1; }
cat "$dir/report.txt"
grep -qx "backend=sdl" "$dir/report.txt" || { echo "not the SDL backend"; exit 1; }
grep -qx "main-window-visible=1" "$dir/report.txt" || { echo "main window not shown"; exit 1; }
# The active caption is dark blue: little red and green, much blue. (With
# the calculator in front the main window's caption is the inactive grey.)
caption=$(sed -n 's/^caption=//p' "$dir/report.txt")
IFS=, read -r r g b <<<"$caption"
if [ $drive = 0 ] && { [ -z "$b" ] || [ "$r" -ge 60 ] || [ "$g" -ge 60 ] || [ "$b" -le 100 ]; }; then
  echo "caption pixel $caption is not the active caption colour"; exit 1
fi
echo "main window shown"
[ $drive = 1 ] || exit 0
grep -qx "desktop=900x640" "$dir/report.txt" || { echo "the desktop did not follow the host window"; exit 1; }
# The client area ends at the host's foot less the main window's frame.
foot=$(sed -n 's/^client-foot=//p' "$dir/report.txt")
if [ -z "$foot" ] || [ "$foot" -gt 640 ] || [ "$foot" -lt 632 ]; then
  echo "the main window does not fill the resized host window (client foot $foot)"; exit 1
fi
grep -qx "status-line-top=$((foot - 24 - 60))" "$dir/report.txt" || { echo "the status strip is not at the new foot"; exit 1; }
panel=$(sed -n 's/^status-panel=//p' "$dir/report.txt")
IFS=, read -r r g b <<<"$panel"
if [ -z "$b" ] || [ "$r" -lt 150 ] || [ "$g" -lt 150 ]; then
  echo "status panel pixel $panel is not the strip's grey"; exit 1
fi
grep -qx "calculator-x=12.5" "$dir/report.txt" || { echo "the calculator did not take 12.5 and Return"; exit 1; }
grep -qx "calculator-y=" "$dir/report.txt" || { echo "the calculator's entry line kept text"; exit 1; }
echo "host window resized, strip at its foot, calculator keys as commands"
