#!/bin/sh
# The demo's CPU time under a Wayland compositor beside the X11 display in
# the same run: one quondemo on a private headless weston (pixman), one on
# a private Xvfb, both --sound none (paced by the silent device), utime +
# stime from /proc/PID/stat over SECONDS after the first SKIP. Prints the
# share of one core for each, and weston's own. Arguments after the first
# three go to both demos (--zoom 3, say).
#
#   tools/measure-cpu-wayland.sh [program] [seconds] [skip] [demo options...]
set -eu
program=$(realpath "${1:-build/release/quondemo}")
seconds=${2:-60}
skip=${3:-10}
shift $(($# < 3 ? $# : 3))
ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\nlocking=false\n' \
    >"$work/weston.ini"

Xvfb -displayfd 3 -screen 0 1100x1100x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
XDG_RUNTIME_DIR=$work/runtime weston --backend=headless-backend.so --use-pixman --width=1100 --height=1100 \
    --socket=measure --config="$work/weston.ini" >/dev/null 2>&1 &
compositor=$!
trap 'kill $on_x $on_wayland $server $compositor 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ] || [ ! -S "$work/runtime/measure" ]; do sleep 0.1; done

DISPLAY=:$(cat "$work/display") WAYLAND_DISPLAY= "$program" --sound none "$@" >/dev/null 2>&1 &
on_x=$!
DISPLAY= XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=measure "$program" --sound none "$@" >/dev/null 2>&1 &
on_wayland=$!

cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
share() { echo "$1 $2 $ticks_per_second $seconds" | awk '{ printf "%.2f", 100 * ($1 - $2) / $3 / $4 }'; }
sleep "$skip"
x0=$(cpu_ticks $on_x); w0=$(cpu_ticks $on_wayland); c0=$(cpu_ticks $compositor)
sleep "$seconds"
x1=$(cpu_ticks $on_x); w1=$(cpu_ticks $on_wayland); c1=$(cpu_ticks $compositor)
echo "$skip-$((skip + seconds)) s: X11 under Xvfb $(share "$x1" "$x0") %, Wayland under weston $(share "$w1" "$w0") % of a core (weston itself $(share "$c1" "$c0") %)"
