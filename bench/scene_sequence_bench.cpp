// The nine scenes in the order and from the seeds of the frame-hash test
// (and of the browser page's ?scenes run), each scene's time per presented
// frame: the native side of the browser's figures. Run it alone
// (--benchmark_filter=scene_sequence), so that it starts fresh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "driver/demo.h"
#include "driver/step.h"
#include "driver/schedule.h"

namespace {

void BM_scene_sequence(benchmark::State& state)
{
    bench_start_demo();
    for (auto _ : state) {
        for (const DemoScene& scene : DEMO_SCENES) {
            srand(1);
            srandom(1);
            const int64_t before = bench_frames_presented();
            const auto t0 = std::chrono::steady_clock::now();
            step_run(schedule_play(&scene));
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            std::string name = scene.name;
            std::replace(name.begin(), name.end(), '-', '_');
            state.counters[name + "_us_per_frame"] = us / static_cast<double>(bench_frames_presented() - before);
        }
    }
}
BENCHMARK(BM_scene_sequence)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
