// Whole scenes run headless, reported per presented frame beside memcpy of
// 256 KiB measured in the same run, and the display pipeline's stages.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <chrono>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/present.h"

namespace {

void BM_scene_stars_light_8(benchmark::State& state) { bench_run_scene(state, scene_stars_light_8); }
void BM_scene_sort(benchmark::State& state) { bench_run_scene(state, scene_sort); }
void BM_scene_scroll(benchmark::State& state) { bench_run_scene(state, scene_scroll); }
// A fixed iteration count keeps the library from rerunning whole scenes until its minimum time is
// reached.
BENCHMARK(BM_scene_stars_light_8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_scene_sort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_scene_scroll)->Unit(benchmark::kMillisecond)->Iterations(2);

// Times the two calls in the loop as one unit, so x_floor covers both. Start-up and the settings
// change come before t0 and stay out of the figure.
void present_with(benchmark::State& state, uint8_t glare, uint8_t blur)
{
    bench_start_demo();
    // The settings are global to the process: without this copy, put back at the end, one
    // variant's glare and blur would carry over into later benchmarks.
    const DisplaySettings saved = display_settings;
    display_settings.glare = glare;
    display_settings.blur = blur;
    display_settings.clear = 1;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        demo_present();
        demo_ready_work_image();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    // Mean time per iteration over the floor: 3000 us in 10 iterations with a floor of 20 us gives
    // 15.
    state.counters["x_floor"] = us / static_cast<double>(state.iterations()) / bench_floor_us();
    display_settings = saved;
}

void BM_demo_present_plain(benchmark::State& state) { present_with(state, 0, 0); }
void BM_demo_present_glare(benchmark::State& state) { present_with(state, 1, 0); }
void BM_demo_present_blur(benchmark::State& state) { present_with(state, 0, 1); }
void BM_demo_present_glare_blur(benchmark::State& state) { present_with(state, 1, 1); }
// With no fixed count, the library may call present_with several times while it settles on one.
BENCHMARK(BM_demo_present_plain);
BENCHMARK(BM_demo_present_glare);
BENCHMARK(BM_demo_present_blur);
BENCHMARK(BM_demo_present_glare_blur);

}  // namespace
