#!/bin/sh
# Makes the small PNM pictures the decoder is cross-checked against, with
# netpbm. Each raw picture gets a plain twin (pnmtoplainpnm), which the tests
# read as the tool's statement of the pixels.
set -eu
out=$(dirname "$0")/../tests/fixtures/pnm
mkdir -p "$out"
cd "$out"

pbmmake -gray 11 3 > gray11x3.pbm                 # P4, rows with filler bits
pbmtext -builtin fixed "Qu" | pnmcut -width 13 -height 9 > text13x9.pbm
pgmramp -lr 7 3 > ramp7x3.pgm                     # P5, maxval 255
pgmramp -diagonal -maxval 1000 6 2 | pnmtoplainpnm > deep6x2.plain.pgm   # P2, samples above 255
ppmpat -gingham2 -color red,cyan 9 4 > gingham9x4.ppm   # P6
ppmpat -madras -color red,green,blue 5 6 > madras5x6.ppm

for raw in gray11x3.pbm text13x9.pbm ramp7x3.pgm gingham9x4.ppm madras5x6.ppm; do
    stem=${raw%.*}
    ext=${raw##*.}
    pnmtoplainpnm "$raw" > "$stem.plain.$ext"   # P1 / P2 / P3
done
