// The native stream for the browser's sound check: the demo's default run
// headless, its sound on silence that takes every block (as Web Audio
// does once playing), and the 32-bit FNV-1a hash of the first N blocks, one
// "index hash" line each, the hash as the page's worklet computes it.
#include <cstdio>
#include <cstdlib>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/options.h"

namespace {

long wanted = 0;
long written = 0;

void hash_block(const int16_t* samples, int32_t count, void*)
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

void no_frames(const Image*, void*) {}

}  // namespace

int main(int argc, char** argv)
{
    wanted = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (wanted <= 0) {
        std::fprintf(stderr, "usage: %s BLOCKS\n", argv[0]);
        return 2;
    }
    demo_options.sound = SoundWay::none;   // silence, clocked by the headless display: at once
    xsnd_set_block_observer(hash_block, nullptr);
    demo_start_headless(no_frames, nullptr);
    for (;;) demo_run_schedule_once();
}
