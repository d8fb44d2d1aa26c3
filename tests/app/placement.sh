#!/usr/bin/env bash
# The real program's window under a real window manager (openbox on a
# virtual 1400x900 X screen): at the first start the whole framed window lies
# on the screen's usable area; at each of three restarts it comes back at the
# same place and size; moved and resized by the window manager's means before
# an exit it comes back there, and left partly below the screen it comes back
# wholly on it at the same size; left maximised it comes back maximised.
# Whenever it opens, its picture is whole at once. Each run ends with
# Project > Exit by keys.
# Usage: placement.sh <brondel> <make_sample_folder> <screengrab>; exit 77 =
# skipped (no virtual X server). BRONDEL_XVFB_DISPLAY: the first display
# number to try.
set -u
command -v xvfb-run >/dev/null || exit 77
for tool in openbox xdotool xwininfo xprop wmctrl python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (tools/debian-packages.txt)"; exit 1; }
done
program=$(realpath "$1")
grab=$(realpath "$3")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$2" "$dir/program" >/dev/null || exit 1
cd "$dir/program"
cat >"$dir/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Runs inside the virtual X server.
set -u
program=$1 grab=$2 shot=$3
fail() { echo "FAIL: $*"; exit 1; }
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"
# The manager sets the usable area a moment after it announces itself.
work_h=
for _ in $(seq 100); do
  read -r _ _ work_x work_y work_w work_h _ < <(xprop -root _NET_WORKAREA 2>/dev/null | tr -d ',')
  [ -n "$work_h" ] && break
  sleep 0.1
done
[ -n "$work_h" ] || fail "no usable area on the root window"

# The framed window "x y width height": the client's place and size from
# the X server grown by the frame's extents the manager gives it.
frame() {
  local x y w h
  x=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left Y: *//p')
  w=$(xwininfo -id "$1" | sed -n 's/^ *Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/^ *Height: *//p')
  read -r _ _ l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | tr -d ',')
  [ -n "${b:-}" ] || return 1
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Starts the program and waits until its window is shown, framed and still.
start() {
  "$program" &
  pid=$!
  win=
  local was= now=
  for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --name '^Brondel' 2>/dev/null | tail -1)
    if [ -n "$win" ] && now=$(frame "$win"); then
      [ "$now" = "$was" ] && return 0
      was=$now
    fi
    sleep 0.2
  done
  fail "the window was not shown"
}
stop() {
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool key alt+p
  sleep 0.5
  xdotool key x
  for _ in $(seq 150); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
  done
  kill -0 $pid 2>/dev/null && fail "Project > Exit did not end the program"
  wait $pid || fail "the program exited with $?"
  [ -s Brondel.window ] || fail "no Brondel.window kept"
}
# The client's picture is whole. The program draws no pure black near its
# right and bottom edges; a frame that the X server shows cut, or none at
# all, leaves them black (a window restored maximised showed only its kept
# size, the rest black, until input drew it again).
whole() {
  "$grab" "$shot" "$1" || return 1
  python3 - "$shot" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
assert depth == 8 and colour in (2, 6), "an 8-bit RGB picture"
bpp = 3 if colour == 2 else 4
raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a, b = line[x - bpp] if x >= bpp else 0, prev[x]
        c = prev[x - bpp] if x >= bpp else 0
        if kind == 1: line[x] = (line[x] + a) & 255
        elif kind == 2: line[x] = (line[x] + b) & 255
        elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
bad = []
for x, y in ((width - 8, height // 2), (width // 2, height - 8), (width - 8, height - 8)):
    rgb = tuple(rows[y][x * bpp:x * bpp + 3])
    if rgb == (0, 0, 0): bad.append(f"({x},{y})")
if bad: print(f"black at {' '.join(bad)} of a {width}x{height} client"); sys.exit(1)
PY
}
on_screen() {
  read -r fx fy fw fh <<<"$1"
  [ "$fx" -ge "$work_x" ] && [ "$fy" -ge "$work_y" ] && [ $((fx + fw)) -le $((work_x + work_w)) ] &&
    [ $((fy + fh)) -le $((work_y + work_h)) ]
}

rm -f Brondel.window
start
first=$(frame "$win")
echo "first start: frame $first on a usable area $work_x $work_y $work_w $work_h"
on_screen "$first" || fail "the first start's frame $first is not wholly on the screen"
sleep 0.5
whole "$win" || fail "the first start's picture is not whole"
stop
for n in 1 2 3; do
  start
  now=$(frame "$win")
  echo "restart $n: kept $(tr -d '\r' <Brondel.window), frame $now"
  [ "$now" = "$first" ] || fail "restart $n opened at $now, not where it was left ($first)"
  stop
done

# Moved and resized through the manager, as a user does with the mouse.
start
xdotool windowmove "$win" 200 150
xdotool windowsize "$win" 1000 700
for _ in $(seq 50); do
  [ "$(frame "$win")" != "$first" ] && break
  sleep 0.1
done
sleep 0.5
moved=$(frame "$win")
echo "moved and resized: frame $moved"
[ "$moved" != "$first" ] || fail "the window could not be moved"
stop
for n in 1 2; do
  start
  now=$(frame "$win")
  echo "after the move, restart $n: kept $(tr -d '\r' <Brondel.window), frame $now"
  [ "$now" = "$moved" ] || fail "restart $n opened at $now, not where it was left ($moved)"
  stop
done

# Left with its foot below the screen: back wholly on it, the same size.
start
xdotool windowmove "$win" 300 $((work_y + work_h - 300))
sleep 1
below=$(frame "$win")
stop
start
now=$(frame "$win")
echo "left at $below, restarted at $now"
on_screen "$now" || fail "a window left partly below the screen opened at $now, not wholly on it"
[ "${now#* * }" = "${below#* * }" ] || fail "a window left partly below the screen changed size ($below, $now)"
stop

# Left maximised: back maximised, its whole client drawn at once.
start
wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
for _ in $(seq 50); do
  xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_HORZ && break
  sleep 0.1
done
sleep 0.5
maximised=$(frame "$win")
stop
tr -d '\r' <Brondel.window | grep -q ',1$' || fail "left maximised, Brondel.window keeps $(tr -d '\r' <Brondel.window)"
for n in 1 2; do
  start
  now=$(frame "$win")
  echo "left maximised at $maximised, restart $n at $now"
  xprop -id "$win" _NET_WM_STATE | grep -q 'MAXIMIZED_VERT.*MAXIMIZED_HORZ\|MAXIMIZED_HORZ.*MAXIMIZED_VERT' ||
    fail "restart $n is not maximised"
  [ "$now" = "$maximised" ] || fail "restart $n opened at $now, not maximised as left ($maximised)"
  sleep 0.5
  whole "$win" || fail "restart $n, maximised, is not drawn whole"
  stop
done
echo "placement kept under openbox"
SESSION
chmod +x "$dir/session.sh"
HOME="$dir" XDG_CONFIG_HOME="$dir/config" BRONDEL_SINGLE_COPY_DIR="$dir" SDL_VIDEODRIVER=x11 timeout 300 \
  xvfb-run -a -n "${BRONDEL_XVFB_DISPLAY:-99}" -s "-screen 0 1400x900x24" "$dir/session.sh" "$program" "$grab" "$dir/shot.png"
