// The 3D balls, music mix show and height-field scenes run headless, per
// frame, and their hot steps, each beside the floor (a vector copy of 256 KiB) measured in the
// same run (x_floor).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/music.h"
#include "audio/samdraw.h"
#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/scene_height_field.h"
#include "effects/ball3d.h"
#include "platform/fps.h"

namespace {

void report(benchmark::State& state, double total_us, double items)
{
    const double each = items > 0 ? total_us / items : 0;
    state.counters["us_each"] = each;
    state.counters["x_floor"] = each / bench_floor_us();
}

void BM_scene_3d_balls(benchmark::State& state) { bench_run_scene(state, scene_3d_balls); }
void BM_scene_music_mix_show(benchmark::State& state) { bench_run_scene(state, scene_music_mix_show); }
void BM_scene_height_field(benchmark::State& state) { bench_run_scene(state, scene_height_field); }
// A fixed iteration count stops the library from repeating a whole scene until its minimum time is
// reached.
BENCHMARK(BM_scene_3d_balls)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_scene_music_mix_show)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_scene_height_field)->Unit(benchmark::kMillisecond)->Iterations(2);

// One ball: 262144 points whatever the radius.
void BM_ball3d_draw(benchmark::State& state)
{
    Image* image = img_new();
    img_resize(image, 256, 256);
    // The braces zero every field that is not set below.
    Ball3D ball{};
    ball.x = ball.y = 128;
    // The centre is 128 pixels from the edges, so radii 8 and 50 fit inside the image while 255
    // exceeds it.
    ball.radius = static_cast<int32_t>(state.range(0));
    ball.colour = 0x406080;
    ball.image = image;
    ball.light_x = ball.light_y = ball.light_z = 10;
    double us = 0, n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ball3d_draw(&ball);
        // Makes the compiler treat the pixels as read, so the drawing counts as needed work before
        // the clock stops.
        benchmark::ClobberMemory();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        n++;
    }
    report(state, us, n);
    img_destroy(&image);
}
BENCHMARK(BM_ball3d_draw)->Arg(8)->Arg(50)->Arg(255)->Unit(benchmark::kMicrosecond);

// The mix show's per-frame work on the four-second loop: one normalised
// copy into kept storage, then the loop view's waveform and marker and the
// window view's waveform and peak bars from it.
void BM_mixshow_views(benchmark::State& state)
{
    bench_start_demo();
    Image* image = img_new();
    img_resize(image, 256, 256);
    SampleFile* source = sam_new();
    SamDraw* draw = samdraw_new();
    draw->image = image;
    draw->source = source;
    Sample* normalised = sample_new();
    double us = 0, n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sample_normalized_copy(music->mix, normalised, 32000);
        sam_attach(source, normalised);
        draw->first = 0;
        draw->last = normalised->count;
        samdraw_wave(draw);
        samdraw_marker(draw);
        draw->first = 0;
        draw->last = 255;
        samdraw_wave(draw);
        samdraw_peaks(draw);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        n++;
    }
    report(state, us, n);
    sample_free(&normalised);
    samdraw_free(&draw);
    sam_free(&source);
    img_destroy(&image);
}
BENCHMARK(BM_mixshow_views)->Unit(benchmark::kMicrosecond);

// The height field's own frame: rebuild 8192 segments, colour and draw them.
void BM_height_field_steps(benchmark::State& state)
{
    bench_start_demo();
    // Reset runs once, outside the timing, so the passes measure successive updates and not the
    // first one repeatedly.
    height_field_reset();
    double us = 0, n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        height_field_update();
        height_field_draw();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        n++;
    }
    report(state, us, n);
}
BENCHMARK(BM_height_field_steps)->Unit(benchmark::kMicrosecond);

}  // namespace
