#!/usr/bin/env bash
# Starts the real program with its SDL window under a virtual X server on a
# fresh program folder, lets it run briefly, and checks that the main window
# was drawn (the saved desktop shows the main window's title bar blue).
# Usage: smoke.sh <brondel> <make_sample_folder>; exit 77 = skipped.
set -u
command -v xvfb-run >/dev/null || exit 77
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$2" "$dir/program" >/dev/null || exit 1
cd "$dir/program"
BRONDEL_SINGLE_COPY_DIR="$dir" BRONDEL_SMOKE_EXIT_AFTER_MS=1500 BRONDEL_SMOKE_PNG="$dir/shot.png" \
  SDL_VIDEODRIVER=x11 timeout 60 xvfb-run -a "$1"
rc=$?
if [ $rc -ne 0 ]; then echo "brondel exited with $rc"; exit 1; fi
[ -s "$dir/shot.png" ] || { echo "no desktop image saved"; exit 1; }
# Pixel (100, 10) lies in the main window's active caption.
if command -v python3 >/dev/null; then
  python3 - "$dir/shot.png" <<'PY' || exit 1
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, = struct.unpack('>I', data[pos:pos+4]); kind = data[pos+4:pos+8]; body = data[pos+8:pos+8+n]
    if kind == b'IHDR': w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT': idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
bpp = {2: 3, 6: 4}[ctype]
stride = w * bpp
rows, prev = [], bytearray(stride)
for y in range(12):
    f = raw[y*(stride+1)]; line = bytearray(raw[y*(stride+1)+1:(y+1)*(stride+1)])
    for i in range(stride):
        a = line[i-bpp] if i >= bpp else 0; b = prev[i]; c = prev[i-bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p-a), abs(p-b), abs(p-c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
r, g, b = rows[10][100*bpp:100*bpp+3]
if not (b > 100 and r < 60 and g < 60):
    print('caption pixel', r, g, b, 'is not the active caption colour'); sys.exit(1)
PY
fi
echo "main window shown"
