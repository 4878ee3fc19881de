// The element automaton over a 256 x 256 landscape, per step, and the whole
// FINITE STATE scene per frame, each beside the floor (a vector copy of 256 KiB) measured in the
// same run (x_floor).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "effects/partixel.h"
#include "effects/sineline.h"
#include "platform/fps.h"

namespace {

// Hills of earth on bedrock over rock, with water, grass and trees, much as
// the scene draws them.
Image* landscape()
{
    // Restarting the random sequences here gives each benchmark that calls this function the same
    // scattered cells to begin with, so figures from different runs can be compared.
    srand(3);
    srandom(3);
    Image* grid = img_new();
    img_resize(grid, 256, 256);
    SineLine* curve = sineline_new();
    sineline_set_points(curve, 256);
    curve->amplitude1.y = 64;
    curve->amplitude2.y = 48;
    curve->amplitude3.y = 32;
    curve->size.y = 224;
    curve->position.y = 64;
    sineline_compute(curve);
    curve->colour = PARTIXEL_EARTH;
    sineline_draw_filled(curve, grid, 1);
    // The curve is not computed again: only its position, 18 further on, and its colour change
    // between the two fills. The second fill is painted over the first, so their order decides
    // what stays visible.
    curve->position.y = 82;
    curve->colour = 0xA0A0A0;
    sineline_draw_filled(curve, grid, 1);
    sineline_free(&curve);
    for (int k = 0; k < 1024; k++) {
        const int32_t x = static_cast<int32_t>(random() % 256), y = static_cast<int32_t>(random() % 256);
        // Water goes only into empty cells, so the hills stay whole. Draws that land on terrain
        // are dropped, which makes 1024 an upper limit and not the number of water cells.
        if (img_get_pixel(grid, x, y) == 0) img_put_pixel(grid, x, y, PARTIXEL_WATER);
    }
    for (int k = 0; k < 19; k++) {
        const int32_t x = static_cast<int32_t>(random() % 256);
        // The scan stops at row 254 because it also reads the row below. A plant needs an empty
        // cell resting directly on earth, so a column whose earth is covered by water gets none.
        // Of the 19 columns drawn, k = 0 to 10 plant grass and the other eight plant wood.
        for (int32_t y = 0; y < 255; y++)
            if (img_get_pixel(grid, x, y) == 0 && img_get_pixel(grid, x, y + 1) == PARTIXEL_EARTH)
                img_put_pixel(grid, x, y, k < 11 ? PARTIXEL_GRASS : PARTIXEL_WOOD);
    }
    // The caller owns the grid and destroys it.
    return grid;
}

// Arg 1: the caches emptied before every step (by writing 64 MiB), as a
// step finds them after the 20 ms the paced demo sleeps between frames
// beside other work; only the step is timed. The same 400 steps each, so
// that the trees have grown alike.
void BM_partixel_step_landscape(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    std::vector<uint8_t> evict(cold ? size_t{64} << 20 : 0);
    Image* grid = landscape();
    Partixel* automaton = partixel_new();
    partixel_attach(automaton, grid);
    // Let the trees grow and the water settle first, as in the scene.
    for (int n = 0; n < 300; n++) partixel_step(automaton);
    double us = 0;
    uint8_t pass = 0;
    for (auto _ : state) {
        if (cold) std::memset(evict.data(), ++pass, evict.size());
        const auto t0 = std::chrono::steady_clock::now();
        for (int32_t k = 0; k < 16; k++)
            partixel_set_cell(automaton, static_cast<int32_t>(random() % 256), 255, PARTIXEL_FIRE);
        partixel_step(automaton);
        benchmark::DoNotOptimize(grid->pixels);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    us /= static_cast<double>(state.iterations());
    state.counters["us_per_step"] = us;
    state.counters["x_floor"] = us / bench_floor_us();
    partixel_free(&automaton);
    img_destroy(&grid);
}
BENCHMARK(BM_partixel_step_landscape)->ArgName("cold")->Arg(0)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);

// The floor: every cell static, one mark read, one list read, an empty rule.
void BM_partixel_step_air(benchmark::State& state)
{
    Image* grid = img_new();
    img_resize(grid, 256, 256);
    Partixel* automaton = partixel_new();
    partixel_attach(automaton, grid);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) partixel_step(automaton);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    state.counters["x_floor"] = us / bench_floor_us();
    partixel_free(&automaton);
    img_destroy(&grid);
}
BENCHMARK(BM_partixel_step_air)->Unit(benchmark::kMicrosecond);

void BM_partixel_attach(benchmark::State& state)
{
    Image* grid = landscape();
    Partixel* automaton = partixel_new();
    const auto t0 = std::chrono::steady_clock::now();
    // The same grid is attached again and again with no step in between, so from the second
    // iteration on this times attaching to an automaton that already has a grid.
    for (auto _ : state) partixel_attach(automaton, grid);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    state.counters["x_floor"] = us / bench_floor_us();
    partixel_free(&automaton);
    img_destroy(&grid);
}
BENCHMARK(BM_partixel_attach)->Unit(benchmark::kMicrosecond);

void BM_scene_finite_state(benchmark::State& state)
{
    bench_start_demo();
    double us = 0;
    int32_t frames = 0;
    for (auto _ : state) {
        const int32_t before = frame_clock->frame_count;
        const auto t0 = std::chrono::steady_clock::now();
        bench_play(scene_finite_state);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        frames += frame_clock->frame_count - before;
    }
    const double per_frame = us / frames;
    state.counters["us_per_frame"] = per_frame;
    state.counters["x_floor"] = per_frame / bench_floor_us();
}
BENCHMARK(BM_scene_finite_state)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
