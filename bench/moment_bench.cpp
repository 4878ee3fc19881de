// What keeping the last 30 s costs the frame loop (driver/moment.h): the
// keeping of one presented frame and its block, per scene, beside the
// floor measured in the same run, and the memory the ring holds once it
// holds 30 s of that scene.
//
// Each scene's frames 100 to 339 are taken as the scene presents them,
// then handed to the ring round and round until it holds 30 s and more
// (1300 frames of one block each, a frame a 25 ms block); the loop's seam
// is one full change in 240.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/moment.h"
#include "driver/schedule.h"

namespace {

constexpr size_t FIRST = 100, TAKEN = 240, KEPT = 1300;

void keep_scene(benchmark::State& state, const char* name)
{
    bench_start_demo();
    const DemoScene* scene = schedule_find(name, std::char_traits<char>::length(name));
    if (!scene) return state.SkipWithError("no such scene");
    std::vector<std::vector<uint32_t>> frames;
    size_t seen = 0;
    bench_set_frame_hook([&](const Image* frame) {
        if (seen++ >= FIRST && frames.size() < TAKEN)
            frames.emplace_back(frame->pixels, frame->pixels + img_pixel_count(frame));
    });
    bench_play(scene->run);
    bench_set_frame_hook(nullptr);
    if (frames.size() < TAKEN) return state.SkipWithError("the scene is shorter than its frames taken");
    Image* picture = img_new();
    img_resize(picture, DEMO_WIDTH, DEMO_HEIGHT);
    std::vector<int16_t> block(XSND_BLOCK_LENGTH, 0);
    std::vector<double> us;
    int64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        moment_start();
        for (size_t i = 0; i < KEPT; i++) {
            std::copy(frames[i % TAKEN].begin(), frames[i % TAKEN].end(), picture->pixels);
            block[0] = static_cast<int16_t>(i);
            const auto t0 = std::chrono::steady_clock::now();
            moment_frame(picture, FrameKind::counted);
            moment_sound({block.data(), XSND_BLOCK_LENGTH});
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        bytes = moment_kept_bytes();
        seconds = moment_kept_seconds();
        moment_finish();
    }
    img_destroy(&picture);
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    const double mean = sum / static_cast<double>(us.size());
    state.counters["us_min"] = us.front();
    state.counters["us_median"] = us[us.size() / 2];
    state.counters["us_max"] = us.back();
    state.counters["x_floor"] = mean / bench_floor_us();
    // At 50 frames a second, in points of one core.
    state.counters["core_pct_at_50fps"] = mean * 50 / 1e4;
    state.counters["kept_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["kept_s"] = seconds;
}

void BM_moment_stars(benchmark::State& s) { keep_scene(s, "stars"); }
void BM_moment_sort(benchmark::State& s) { keep_scene(s, "sort"); }
void BM_moment_finite_state(benchmark::State& s) { keep_scene(s, "finite-state"); }
void BM_moment_scroll(benchmark::State& s) { keep_scene(s, "scroll"); }
void BM_moment_clouds(benchmark::State& s) { keep_scene(s, "clouds"); }
void BM_moment_mix_show(benchmark::State& s) { keep_scene(s, "mix-show"); }
void BM_moment_aquarella(benchmark::State& s) { keep_scene(s, "aquarella"); }
void BM_moment_height_field(benchmark::State& s) { keep_scene(s, "height-field"); }
void BM_moment_balls(benchmark::State& s) { keep_scene(s, "balls"); }
BENCHMARK(BM_moment_stars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_sort)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_finite_state)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_scroll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_clouds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_mix_show)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_aquarella)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_height_field)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_moment_balls)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
