// The native stream for the browser's sound check: the demo's default run
// headless, its sound on silence that takes every block (as Web Audio
// does once playing), and the 32-bit FNV-1a hash of the first N blocks, one
// "index hash" line each, the hash as the page's worklet computes it; at
// the level of a second argument in decibels, as --gain (the page's ?gain=).
#include <cstdio>
#include <cstdlib>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/step.h"
#include "driver/options.h"
#include "driver/scene.h"

namespace {

long wanted = 0;
long written = 0;

void hash_block(const int16_t* samples, int32_t count)
{
    uint32_t hash = 0x811c9dc5u;
    for (int32_t i = 0; i < count; i++) {
        const uint16_t v = static_cast<uint16_t>(samples[i]);
        hash = (hash ^ (v & 0xFFu)) * 16777619u;
        hash = (hash ^ (v >> 8)) * 16777619u;
    }
    std::printf("%ld %u\n", written, hash);
    if (++written == wanted) {
        std::fflush(stdout);
        std::_Exit(0);
    }
}

// A block stays in the device's buffer until the next one is played, after
// the next frame is shown: each frame hashes the block written since the last.
int64_t total_seen = 0;
void on_frame(const Image*, void*)
{
    if (!sound_device || sound_device->total == total_seen) return;
    total_seen = sound_device->total;
    hash_block(sound_device->block, sound_device->last_block);
}

}  // namespace

int main(int argc, char** argv)
{
    wanted = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    const long gain = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (wanted <= 0 || gain < XSND_GAIN_MIN_DB || gain > XSND_GAIN_MAX_DB) {
        std::fprintf(stderr, "usage: %s BLOCKS [GAIN_DB]\n", argv[0]);
        return 2;
    }
    xsnd_set_gain(static_cast<int32_t>(gain));
    DemoOptions options = options_defaults();
    options.sound = SoundWay::none;   // silence, clocked by the headless display: at once
    demo_start_headless(on_frame, nullptr, options);
    for (;;) step_run(schedule_run_pass());
}
