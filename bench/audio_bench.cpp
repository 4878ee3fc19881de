// The audio work: the start-up instrument synthesis, one pattern change per
// builder, one device block (OSS and ALSA), and the loop-long fade, each but
// the synthesis as a ratio (x_floor) to the floor, the vector copy of
// 256 KiB measured in the same run (bench/bench_support.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/music.h"
#include "audio/sample.h"
#include "audio/sound.h"
#include "audio/xsnd.h"
#include "bench/bench_support.h"
#include "driver/demo.h"
#include "driver/music_program.h"

namespace {

// The whole synthesis of the 120 instruments, as at start-up.
void BM_AudioMakeMusic(benchmark::State& state)
{
    for (auto _ : state) {
        srand(273880913);
        demo_make_music();
        benchmark::DoNotOptimize(music);
        state.PauseTiming();
        music_free(&music);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AudioMakeMusic)->Unit(benchmark::kMillisecond);

// The bank of the demo, made once for the pattern benchmarks.
Music* bench_music()
{
    static Music* made = nullptr;
    if (!made) {
        srand(273880913);
        demo_make_music();
        made = music;
        music = nullptr;
    }
    return made;
}

// One pattern change: build, then blend at weight 8.
void BM_AudioPattern(benchmark::State& state)
{
    static void (*const builders[])(Music*) = {music_pattern_hit, music_pattern_hit_fade, music_pattern_spaced,
                                               music_pattern_beat, music_pattern_beat_fade};
    Music* m = bench_music();
    void (*build)(Music*) = builders[state.range(0)];
    bench_timed(state, [&] {
        build(m);
        music_blend(m, 8);
        benchmark::DoNotOptimize(m->mix->items);
    });
}
BENCHMARK(BM_AudioPattern)
    ->ArgName("hit0_hitfade1_spaced2_beat3_beatfade4")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMicrosecond);

// One block through xsnd_play, the loop queued twice: the OSS write to
// /dev/null (0), or ALSA's null device (1), which takes every block at once
// and so leaves only the CPU's share. Beside the floor, a vector copy of 256 KiB (x_floor).
void BM_AudioXsndPlay(benchmark::State& state)
{
    Music* m = bench_music();
    const bool alsa = state.range(0) == 1;
    SoundDevice* device = nullptr;
    bench_status_to_stderr([&] { device = alsa ? xsnd_open_alsa("null") : xsnd_open(); });
    if (alsa) {
        if (!device || !device->alsa) {
            state.SkipWithError("no ALSA null device (built without ALSA?)");
            xsnd_close(&device);
            return;
        }
    } else {
        device->descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
        device->block_length = XSND_BLOCK_LENGTH;
        device->block = static_cast<int16_t*>(std::calloc(XSND_BLOCK_LENGTH, sizeof(int16_t)));
    }
    const double floor_us = bench_floor_us();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (device->queue->count < 2) list_push(device->queue, m->mix);
        benchmark::DoNotOptimize(xsnd_play(device));
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.counters["us_per_block"] = us / static_cast<double>(state.iterations());
    state.counters["x_floor"] = us / static_cast<double>(state.iterations()) / floor_us;
    xsnd_close(&device);
}
BENCHMARK(BM_AudioXsndPlay)->ArgName("oss0_alsa1")->DenseRange(0, 1);

// The loop-long fade of the fading builders, and its plain temporary-ramp
// form for comparison.
void BM_AudioFadeOut(benchmark::State& state)
{
    Sample* s = sample_new();
    sample_resize(s, MUSIC_LOOP_LENGTH);
    bench_timed(state, [&] {
        for (int32_t i = 0; i < s->count; ++i) s->items[i] = 30000;
        if (state.range(0)) {
            sound_fade_out(s);
        } else {
            Sample* ramp = sample_new();
            sample_resize(ramp, s->count);
            sample_ramp(ramp, 0, 32767, s->count - 1, 0);
            sample_mul(s, ramp);
            sample_shr(s, 15);
            sample_free(&ramp);
        }
        benchmark::DoNotOptimize(s->items);
    });
    sample_free(&s);
}
BENCHMARK(BM_AudioFadeOut)->ArgName("fused")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
