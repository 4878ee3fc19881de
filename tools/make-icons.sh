#!/usr/bin/env bash
# Makes the installed icons data/icons/quondemo-<size>.png from the program's
# own start-up picture: the first frame `quondemo --capture` presents, under
# a private Xvfb. Run it again when the start-up picture changes, and commit
# the PNGs.
#   tools/make-icons.sh [path/to/quondemo]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/release/quondemo}")
convert -version | grep -q ImageMagick || { echo "make-icons: needs ImageMagick's convert" >&2; exit 1; }
work=$(mktemp -d)
server=
demo=
cleanup() {
  [[ -n $demo ]] && kill "$demo" 2>/dev/null || true
  [[ -n $server ]] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "make-icons: Xvfb did not start" >&2; exit 1; }

(cd "$work" && DISPLAY=":$(head -1 display)" exec "$program" --capture --sound none >/dev/null 2>&1) &
demo=$!
# The start-up picture is whole once the next frame has begun.
for _ in $(seq 400); do [[ -e $work/frame-00002.ppm ]] && break; sleep 0.05; done
[[ -e $work/frame-00002.ppm ]] || { echo "make-icons: no frames captured" >&2; exit 1; }
kill "$demo"

for size in 48 64 128 256; do
  convert "$work/frame-00001.ppm" -filter Lanczos -resize "${size}x${size}" -strip \
          -define png:exclude-chunks=date,time "data/icons/quondemo-$size.png"
done
ls -l data/icons
