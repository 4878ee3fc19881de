#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "driver/demo.h"

namespace {

int64_t frames_presented = 0;
void count_frame(const Image*, void*) { frames_presented++; }

// The durations the frame clock measured: at a target rate of 1 every paced
// frame asks to sleep, and the sleeper only takes the figure.
std::vector<double>* paced_frame_times = nullptr;
void record_frame(int32_t)
{
    if (paced_frame_times && frame_clock) paced_frame_times->push_back(frame_clock->frame_duration);
}

}  // namespace

double bench_memcpy_us()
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

void bench_start_demo()
{
    if (!work_image) demo_start_headless(count_frame, nullptr);
}

int64_t bench_frames_presented() { return frames_presented; }

void bench_run_scene(benchmark::State& state, void (*scene)())
{
    bench_start_demo();
    std::vector<double> times;
    paced_frame_times = &times;
    fps_set_sleeper(record_frame);
    const int32_t rate = frame_clock->target_rate;
    frame_clock->target_rate = 1;
    double us = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const int64_t before = frames_presented;
        const auto t0 = std::chrono::steady_clock::now();
        scene();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        frames += frames_presented - before;
    }
    frame_clock->target_rate = rate;
    paced_frame_times = nullptr;
    const double per_frame = frames > 0 ? us / static_cast<double>(frames) : 0;
    const double worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["us_per_frame"] = per_frame;
    state.counters["x_memcpy"] = per_frame / bench_memcpy_us();
    if (!times.empty()) {
        state.counters["worst_frame_us"] = worst;
        state.counters["worst_x_memcpy"] = worst / bench_memcpy_us();
    }
}
