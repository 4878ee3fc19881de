#!/bin/sh
# Where the paced demo spends its CPU, scene by scene: quondemo under a
# private Xvfb (paced at 50 frames/s on a machine without /dev/dsp), sampled
# by perf (Debian's linux-perf) on the cpu-clock event with DWARF call
# stacks. For every scene entry point on the stacks it prints the CPU time,
# the share of one core over the time the scene ran, and the leaf functions
# that took most of it. A scene runs in stretches (the sort four times a
# pass, every scene again at the next pass): a stretch lasts from its first
# sample to the first sample of anything else, and a scene's share is its
# samples over its stretches' time, not over the run. To see one scene
# alone, give the demo `--scene NAME`. The demo needs a release build with
# its symbols (build/release, as `make build` makes it).
#
#   tools/profile-scenes.sh [program] [seconds] [demo options...]
#   tools/profile-scenes.sh build/release/quondemo 60 --scene stars
set -eu
program=${1:-build/release/quondemo}
seconds=${2:-120}
shift $(($# < 2 ? $# : 2))
rate=1000
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT

perf --version >/dev/null || { echo "profile-scenes: perf (Debian's linux-perf) is needed" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 1100x1100x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done

DISPLAY=:$(cat "$work/display") timeout -s INT "$seconds" \
    perf record -q -e cpu-clock -F "$rate" --call-graph dwarf,8192 -o "$work/perf.data" "$program" "$@" \
    >/dev/null 2>&1 || true

perf script -i "$work/perf.data" -F time,ip,sym 2>/dev/null | awk -v rate="$rate" '
    # A sample of another scene than the one before ends the stretch of that one.
    function flush() {
        if (!started) return
        if (scene == "") scene = "(start-up and between scenes)"
        if (scene != current) {
            if (current != "") ran[current] += t - since
            stretches[scene]++
            current = scene
            since = t
        }
        samples[scene]++
        leaves[scene, leaf]++
        last = t
        started = 0
    }
    /^[ \t]*$/ { flush(); next }
    !started { started = 1; t = $NF + 0; scene = ""; leaf = ""; next }
    {
        sub(/^[ \t]*[0-9a-f]+ /, "")
        if (leaf == "") leaf = $0
        # The outermost scene function: the entry point, not a helper of it.
        if ($0 ~ /^scene_/ && $0 !~ /^scene_frame/) { scene = $0; sub(/\(.*/, "", scene) }
    }
    END {
        flush()
        if (current != "") ran[current] += last - since
        for (s in samples) {
            share = ran[s] > 0 ? 100 * samples[s] / rate / ran[s] : 0
            printf "%-34s %6.2f s of CPU over %6.1f s in %d stretches: %5.2f %% of a core\n", s, samples[s] / rate,
                   ran[s], stretches[s], share
            for (k in leaves) {
                split(k, part, SUBSEP)
                if (part[1] == s && leaves[k] * 20 >= samples[s])
                    printf "    %5.1f %%  %s\n", 100 * leaves[k] / samples[s], part[2]
            }
        }
    }'
