#!/bin/sh
# The demo's CPU time at its paced frame rate: quondemo under a private Xvfb
# (on a machine without /dev/dsp the frame clock paces it, at 50 frames/s),
# the time on a processor of its threads from /proc/PID/task/*/schedstat
# (in nanoseconds: /proc/PID/stat's ticks of 10 ms are too coarse for the
# floor's 0.3 %), read once a second. Prints the share of
# one core for every 10 s and for the whole run, leaving out the first SKIP
# seconds (start-up and the unpaced opening). Arguments after the first
# three go to the demo (--zoom 3, say); QUON_NO_SHM=1 in the environment
# takes the plain presentation path. The floor program (quon_present_floor,
# built beside the demo) runs in the same server over the same seconds, and
# the last line gives the demo's share as a multiple of the floor's.
#
#   tools/measure-cpu.sh [program] [seconds] [skip] [demo options...]
set -eu
program=${1:-build/release/quondemo}
seconds=${2:-130}
skip=${3:-2}
shift $(($# < 3 ? $# : 3))
ticks_per_second=1000000000

Xvfb -displayfd 3 -screen 0 1100x1100x24 -nolisten tcp 3>/tmp/measure-cpu.$$ >/dev/null 2>&1 &
server=$!
trap 'kill $demo $server 2>/dev/null; rm -f /tmp/measure-cpu.$$' EXIT
while [ ! -s /tmp/measure-cpu.$$ ]; do sleep 0.1; done
display=:$(cat /tmp/measure-cpu.$$)

floor_program=$(dirname "$program")/quon_present_floor
DISPLAY=$display "$program" "$@" >/dev/null 2>&1 &
demo=$!
DISPLAY=$display "$floor_program" >/dev/null 2>&1 &
floor=$!
trap 'kill $demo $floor $server 2>/dev/null; rm -f /tmp/measure-cpu.$$' EXIT

cpu_ticks() { cat /proc/${1:-$demo}/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

sleep "$skip"
start=$(cpu_ticks)
floor_start=$(cpu_ticks $floor)
last=$start
for second in $(seq 1 "$seconds"); do
    sleep 1
    now=$(cpu_ticks)
    if [ $((second % 10)) -eq 0 ]; then
        echo "$((skip + second - 10))-$((skip + second)) s: $(echo "$now $last $ticks_per_second" | awk '{ printf "%.1f", 100 * ($1 - $2) / $3 / 10 }') % of a core"
        last=$now
    fi
done
floor_now=$(cpu_ticks $floor)
echo "$skip-$((skip + seconds)) s: $(echo "$now $start $ticks_per_second $seconds" | awk '{ printf "%.2f", 100 * ($1 - $2) / $3 / $4 }') % of a core"
echo "$now $start $floor_now $floor_start $ticks_per_second $seconds" |
    awk '{ d = 100 * ($1 - $2) / $5 / $6; f = 100 * ($3 - $4) / $5 / $6;
           printf "demo %.2f %%, floor %.2f %%, %.2f x the floor\n", d, f, (f > 0 ? d / f : 0) }'
