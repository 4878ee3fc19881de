// The nine scenes in the order and from the seeds of the frame-hash test
// (and of the browser page's ?scenes run), each scene's time per presented
// frame: the native side of the browser's figures. Run it alone
// (--benchmark_filter=scene_sequence), so that it starts fresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "driver/demo.h"

namespace {

void BM_scene_sequence(benchmark::State& state)
{
    bench_start_demo();
    const struct {
        const char* name;
        void (*scene)();
    } scenes[] = {
        {"stars", scene_stars_light_8}, {"sort", scene_sort},
        {"finite_state", scene_finite_state}, {"scroll", scene_scroll},
        {"clouds", scene_clouds}, {"music_mix_show", scene_music_mix_show},
        {"aquarella", scene_aquarella}, {"height_field", scene_height_field},
        {"3d_balls", scene_3d_balls},
    };
    for (auto _ : state) {
        for (const auto& s : scenes) {
            srand(1);
            srandom(1);
            const int64_t before = bench_frames_presented();
            const auto t0 = std::chrono::steady_clock::now();
            s.scene();
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            state.counters[std::string(s.name) + "_us_per_frame"] = us / static_cast<double>(bench_frames_presented() - before);
        }
    }
}
BENCHMARK(BM_scene_sequence)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
