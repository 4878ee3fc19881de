/*
 * Runs demo scenes without a display and times them against a reference vector copy. A scene
 * function is looked up in the scene table, handed to the schedule and stepped to its end, while a
 * callback given to the demo at its start counts the presented frames and passes each to an
 * optional hook. That count and the hook are shared state of the process, so callers work with
 * differences of the count. The reference figure is measured on first use and then kept, which
 * puts all ratios of one run on the same base.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <vector>

#include <immintrin.h>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/step.h"
#include "image/img.h"

namespace {

// Never reset: bench_run_scene subtracts the value from before an iteration, so frames of earlier
// scenes don't enter its figures.
int64_t frames_presented = 0;
std::function<void(const Image*)> frame_hook;
void count_frame(const Image* frame, void*)
{
    frames_presented++;
    if (frame_hook) frame_hook(frame);
}

const DemoScene* scene_entry(Frames (*scene)())
{
    // Matched by function address; a function outside the table gives null, which both callers
    // check.
    for (const DemoScene& entry : DEMO_SCENES)
        if (entry.run == scene) return &entry;
    return nullptr;
}

}  // namespace

namespace {

// Four loads before four stores, the whole width of the processor.
__attribute__((target("avx2"))) void copy_avx2(const void* from, void* to, size_t n)
{
    const auto* s = static_cast<const __m256i*>(from);
    auto* d = static_cast<__m256i*>(to);
    // i counts vectors, four per turn, so a turn moves 128 bytes: 262144 bytes are 8192 vectors in
    // 2048 turns. With n = 160 the second turn would run on to byte 256, past the end, hence the
    // multiple of 128.
    for (size_t i = 0; i < n / 32; i += 4) {
        const __m256i a = _mm256_loadu_si256(s + i), b = _mm256_loadu_si256(s + i + 1);
        const __m256i c = _mm256_loadu_si256(s + i + 2), e = _mm256_loadu_si256(s + i + 3);
        _mm256_storeu_si256(d + i, a);
        _mm256_storeu_si256(d + i + 1, b);
        _mm256_storeu_si256(d + i + 2, c);
        _mm256_storeu_si256(d + i + 3, e);
    }
}

void copy_sse2(const void* from, void* to, size_t n)
{
    const auto* s = static_cast<const __m128i*>(from);
    auto* d = static_cast<__m128i*>(to);
    for (size_t i = 0; i < n / 16; i += 4) {
        const __m128i a = _mm_loadu_si128(s + i), b = _mm_loadu_si128(s + i + 1);
        const __m128i c = _mm_loadu_si128(s + i + 2), e = _mm_loadu_si128(s + i + 3);
        _mm_storeu_si128(d + i, a);
        _mm_storeu_si128(d + i + 1, b);
        _mm_storeu_si128(d + i + 2, c);
        _mm_storeu_si128(d + i + 3, e);
    }
}

// Median of seven runs of 500 copies between two frames, allocated as
// every image is.
template <class Copy> double copy_us(Copy copy)
{
    constexpr size_t BYTES = 256 * 256 * 4;
    Image* from = img_new();
    Image* to = img_new();
    img_resize(from, 256, 256);
    img_resize(to, 256, 256);
    img_fill(from, 0x01010101);
    uint32_t* const a = from->pixels;
    uint32_t* const b = to->pixels;
    std::vector<double> runs;
    for (int run = 0; run < 7; run++) {
        const int rounds = 500;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; i++) {
            copy(a, b, BYTES);
            // With the clobber below, makes the compiler treat the copied pixels as read, so it
            // can't drop copies whose result nobody uses.
            benchmark::DoNotOptimize(b);
            benchmark::ClobberMemory();
        }
        runs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds);
    }
    img_destroy(&from);
    img_destroy(&to);
    std::sort(runs.begin(), runs.end());
    // Index 3 of the seven sorted means, so a single disturbed run doesn't shift the result.
    return runs[runs.size() / 2];
}

}  // namespace

void bench_floor_copy(const void* from, void* to, size_t n)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        copy_avx2(from, to, n);
    else
        copy_sse2(from, to, n);
}

double bench_floor_us()
{
    // The first call pays for all 3500 copies; bench_run_scene therefore asks for it only after
    // its timed loop.
    static const double us = copy_us(bench_floor_copy);
    return us;
}

int bench_stdout_to_stderr()
{
    // Text still buffered belongs to the old destination and must leave before descriptor 1
    // changes.
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(2, 1);
    return saved;
}

void bench_stdout_back(int saved)
{
    // Pushes out what was printed meanwhile while descriptor 1 still leads to standard error;
    // flushed later, it would land in the report.
    std::fflush(stdout);
    if (saved < 0) return;
    dup2(saved, 1);
    close(saved);
}

void bench_start_demo()
{
    // A non-null work_image serves as the sign that the demo is already running.
    if (!work_image) bench_status_to_stderr([] { demo_start_headless(count_frame, nullptr); });
}

int64_t bench_frames_presented() { return frames_presented; }

void bench_set_frame_hook(std::function<void(const Image*)> hook) { frame_hook = std::move(hook); }

void bench_play(Frames (*scene)())
{
    // A function that isn't in the table is passed over silently, without a step.
    if (const DemoScene* entry = scene_entry(scene)) step_run(schedule_play(entry));
}

void bench_run_scene(benchmark::State& state, Frames (*scene)())
{
    bench_start_demo();
    // The durations the frame clock measured: at a target rate of 1 every
    // paced frame asks to sleep, and the host here only takes the figure.
    std::vector<double> times;
    const DemoScene* entry = scene_entry(scene);
    if (!entry) return state.SkipWithError("not a scene of the table");
    // Saved after the early return above and put back after the loop, so later benchmarks find the
    // rate unchanged.
    const int32_t rate = frame_clock->target_rate;
    frame_clock->target_rate = 1;
    double us = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const int64_t before = frames_presented;
        const auto t0 = std::chrono::steady_clock::now();
        step_begin(schedule_play(entry));
        StepWait wait;
        while (demo_step(&wait))
            if (wait.sleep_us > 0) times.push_back(frame_clock->frame_duration);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        frames += frames_presented - before;
    }
    frame_clock->target_rate = rate;
    // For example, 3000 us over 60 frames give 50 us per frame, and with a floor of 10 us an
    // x_floor of 5. No frames give 0 instead of a division by zero.
    const double per_frame = frames > 0 ? us / static_cast<double>(frames) : 0;
    const double worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["us_per_frame"] = per_frame;
    state.counters["x_floor"] = per_frame / bench_floor_us();
    if (!times.empty()) {
        state.counters["worst_frame_us"] = worst;
        state.counters["worst_x_floor"] = worst / bench_floor_us();
    }
}
