// The six star-field glows on a 256 x 256 frame of scattered stars, each as
// a ratio to the floor (a vector copy of 256 KiB) measured in the same run: one star in 64
// pixels (glowing from the stars out) and the same stars over a dim haze
// that lights every pixel (the whole-image sum).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_support.h"
#include "effects/starlit8.h"

namespace {

// The glow changes its image in place, so the star field is kept in one image and glowed in
// another. The reach has no influence on the glow itself; it only enters the limit reported at the
// end.
void glow_bench(benchmark::State& state, void (*glow)(Image*), int32_t reach, bool haze)
{
    Image* stars = img_new();
    img_resize(stars, 256, 256);
    // The haze has to be laid before the stars, as the fill would wipe them out.
    if (haze) img_fill(stars, 0x606060);
    uint32_t x = 7;
    for (size_t i = 0; i < img_pixel_count(stars); i += 64) {
        x = x * 1664525u + 1013904223u;
        // Each block of 64 pixels gets one star at an offset of 0 to 63, which makes 1024 stars in
        // the frame. The last block starts at 65472, so the highest index is 65535 and the outer
        // remainder never wraps.
        stars->pixels[(i + (x >> 16) % 64) % img_pixel_count(stars)] = (x >> 8) & 0xFFFFFF;
    }
    Image* frame = img_clone(stars);
    double us = 0;
    for (auto _ : state) {
        // Every iteration starts again from the untouched stars; otherwise the glow would be
        // applied to its own result and the frame would grow brighter each time. The copy is made
        // before the clock is read and is not counted.
        img_copy(stars, frame);
        const auto t0 = std::chrono::steady_clock::now();
        glow(frame);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(frame->pixels);
    }
    const double per = us / static_cast<double>(state.iterations());
    state.counters["x_floor"] = per / bench_floor_us();
    // A yardstick printed beside the measured ratio, not a check: reach 3 gives 17, reach 7 gives
    // 37 and reach 15 gives 77.
    state.counters["limit_x_memcpy"] = 5.0 * reach + 2;
    img_destroy(&frame);
    img_destroy(&stars);
}

void BM_starlit8_glow_plus3(benchmark::State& s) { glow_bench(s, starlit8_glow_plus3, 3, false); }
void BM_starlit8_glow_plus3_haze(benchmark::State& s) { glow_bench(s, starlit8_glow_plus3, 3, true); }
void BM_starlit8_glow_plus7(benchmark::State& s) { glow_bench(s, starlit8_glow_plus7, 7, false); }
void BM_starlit8_glow_plus7_haze(benchmark::State& s) { glow_bench(s, starlit8_glow_plus7, 7, true); }
void BM_starlit8_glow_plus15(benchmark::State& s) { glow_bench(s, starlit8_glow_plus15, 15, false); }
void BM_starlit8_glow_plus15_haze(benchmark::State& s) { glow_bench(s, starlit8_glow_plus15, 15, true); }
void BM_starlit8_glow_x3(benchmark::State& s) { glow_bench(s, starlit8_glow_x3, 3, false); }
void BM_starlit8_glow_x3_haze(benchmark::State& s) { glow_bench(s, starlit8_glow_x3, 3, true); }
void BM_starlit8_glow_x7(benchmark::State& s) { glow_bench(s, starlit8_glow_x7, 7, false); }
void BM_starlit8_glow_x7_haze(benchmark::State& s) { glow_bench(s, starlit8_glow_x7, 7, true); }
void BM_starlit8_glow_x15(benchmark::State& s) { glow_bench(s, starlit8_glow_x15, 15, false); }
void BM_starlit8_glow_x15_haze(benchmark::State& s) { glow_bench(s, starlit8_glow_x15, 15, true); }
BENCHMARK(BM_starlit8_glow_plus3);
BENCHMARK(BM_starlit8_glow_plus3_haze);
BENCHMARK(BM_starlit8_glow_plus7);
BENCHMARK(BM_starlit8_glow_plus7_haze);
BENCHMARK(BM_starlit8_glow_plus15);
BENCHMARK(BM_starlit8_glow_plus15_haze);
BENCHMARK(BM_starlit8_glow_x3);
BENCHMARK(BM_starlit8_glow_x3_haze);
BENCHMARK(BM_starlit8_glow_x7);
BENCHMARK(BM_starlit8_glow_x7_haze);
BENCHMARK(BM_starlit8_glow_x15);
BENCHMARK(BM_starlit8_glow_x15_haze);

}  // namespace
