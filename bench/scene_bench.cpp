// Whole scenes run headless, reported per presented frame beside memcpy of
// 256 KiB measured in the same run, and the display pipeline's stages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "driver/demo.h"

namespace {

int presented_frames = 0;
void count_frame(const Image*, void*) { presented_frames++; }

void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    demo_start_headless(count_frame, nullptr);
}

// Microseconds of one memcpy of a 256 x 256 frame, measured here.
double memcpy_us()
{
    static double us = 0;
    if (us > 0) return us;
    std::vector<unsigned char> a(256 * 256 * 4, 1), b(256 * 256 * 4);
    const int rounds = 2000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) {
        std::memcpy(b.data(), a.data(), b.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
    return us;
}

void run_scene(benchmark::State& state, void (*scene)())
{
    start_once();
    double us = 0;
    int frames = 0;
    for (auto _ : state) {
        presented_frames = 0;
        const auto t0 = std::chrono::steady_clock::now();
        scene();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        frames += presented_frames;
    }
    const double per_frame = us / frames;
    state.counters["us_per_frame"] = per_frame;
    state.counters["x_memcpy"] = per_frame / memcpy_us();
}

void BM_scene_stars_light_8(benchmark::State& state) { run_scene(state, scene_stars_light_8); }
void BM_scene_sort(benchmark::State& state) { run_scene(state, scene_sort); }
void BM_scene_scroll(benchmark::State& state) { run_scene(state, scene_scroll); }
BENCHMARK(BM_scene_stars_light_8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_scene_sort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_scene_scroll)->Unit(benchmark::kMillisecond)->Iterations(2);

void present_with(benchmark::State& state, uint8_t glare, uint8_t blur)
{
    start_once();
    const DisplaySettings saved = display_settings;
    display_settings.glare = glare;
    display_settings.blur = blur;
    display_settings.clear = 1;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) demo_present();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.counters["x_memcpy"] = us / static_cast<double>(state.iterations()) / memcpy_us();
    display_settings = saved;
}

void BM_demo_present_plain(benchmark::State& state) { present_with(state, 0, 0); }
void BM_demo_present_glare(benchmark::State& state) { present_with(state, 1, 0); }
void BM_demo_present_blur(benchmark::State& state) { present_with(state, 0, 1); }
void BM_demo_present_glare_blur(benchmark::State& state) { present_with(state, 1, 1); }
BENCHMARK(BM_demo_present_plain);
BENCHMARK(BM_demo_present_glare);
BENCHMARK(BM_demo_present_blur);
BENCHMARK(BM_demo_present_glare_blur);

}  // namespace
