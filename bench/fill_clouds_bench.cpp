// The aquarella and clouds scenes run headless, per frame and at their worst
// frame, and their hot steps, each beside the floor (a vector copy of 256 KiB) measured in the
// same run (x_floor).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "effects/cloudeli.h"
#include "effects/fill.h"
#include "effects/rainbow.h"
#include "image/draw.h"
#include "platform/fps.h"

namespace {

void BM_scene_aquarella(benchmark::State& state) { bench_run_scene(state, scene_aquarella); }
void BM_scene_clouds(benchmark::State& state) { bench_run_scene(state, scene_clouds); }
BENCHMARK(BM_scene_aquarella)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_scene_clouds)->Unit(benchmark::kMillisecond)->Iterations(2);

void per_iteration(benchmark::State& state, double us)
{
    state.counters["x_floor"] = us / static_cast<double>(state.iterations()) / bench_floor_us();
}

Image* canvas_of(uint32_t colour)
{
    Image* image = img_new();
    img_resize(image, 256, 256);
    img_fill(image, colour);
    return image;
}

// A whole canvas flooded from its centre: cost per 8 generations, the most
// one frame of the scene runs.
void BM_fill_whole_canvas(benchmark::State& state)
{
    Image* canvas = canvas_of(0x404040);
    FloodFill* fill = fill_new();
    fill->canvas = canvas;
    fill->colour_step = 7;
    double us = 0;
    int64_t generations = 0;
    for (auto _ : state) {
        img_fill(canvas, 0x404040);
        fill_start(fill, 128, 128, 0x808080);
        fill->mode = 'a';
        const auto t0 = std::chrono::steady_clock::now();
        while (fill_step_rainbow(fill) != 0) generations++;
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["generations"] = static_cast<double>(generations) / static_cast<double>(state.iterations());
    state.counters["us_per_8_generations"] = 8 * us / static_cast<double>(generations);
    state.counters["x8_floor"] = 8 * us / static_cast<double>(generations) / bench_floor_us();
    fill_free(&fill);
    img_destroy(&canvas);
}
BENCHMARK(BM_fill_whole_canvas)->Unit(benchmark::kMillisecond);

// The seed search after the last region: the whole canvas, no hit.
void BM_fill_seed_search_miss(benchmark::State& state)
{
    Image* canvas = canvas_of(0x404040);
    int32_t x, y;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(fill_find_seed(canvas, 0x123456, 17, 200, &x, &y));
    per_iteration(state, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    img_destroy(&canvas);
}
BENCHMARK(BM_fill_seed_search_miss);

// A finished rainbow picture of many colours, as the cycling finds it.
Image* rainbow_picture()
{
    Image* image = canvas_of(0);
    for (int32_t y = 0; y < 256; y++)
        for (int32_t x = 0; x < 256; x++)
            image->pixels[x + y * 256] = (x / 8 + y) % 3 == 0 ? 0x202020u : RAINBOW_TABLE[static_cast<size_t>((x + 3 * y) % 1536)];
    return image;
}

void BM_fill_rainbow_index(benchmark::State& state)
{
    Image* picture = rainbow_picture();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Image* index = fill_rainbow_index(picture);
        benchmark::DoNotOptimize(index->pixels);
        img_destroy(&index);
    }
    per_iteration(state, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    img_destroy(&picture);
}
BENCHMARK(BM_fill_rainbow_index);

void BM_fill_cycle_colours(benchmark::State& state)
{
    Image* picture = rainbow_picture();
    Image* index = fill_rainbow_index(picture);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fill_cycle_colours(index, picture, 5);
        benchmark::ClobberMemory();
    }
    per_iteration(state, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    img_destroy(&index);
    img_destroy(&picture);
}
BENCHMARK(BM_fill_cycle_colours);

// The heaviest frame of the scene's own work: the first colour cycling after
// the fill, which builds the index image, cycles once, finds the fronts empty,
// walks the whole canvas for a seed in vain and copies the canvas out.
void BM_aquarella_worst_frame_steps(benchmark::State& state)
{
    Image* picture = rainbow_picture();
    Image* out = canvas_of(0);
    FloodFill* fill = fill_new();
    fill->canvas = picture;
    fill_start(fill, 0, 0, 0x808080);
    array_clear(fill->front);
    int32_t x, y;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Image* index = fill_rainbow_index(picture);
        fill_cycle_colours(index, picture, 3);
        fill->mode = 'a';
        benchmark::DoNotOptimize(fill_step_rainbow(fill));
        benchmark::DoNotOptimize(fill_find_seed(picture, 0x404040, 100, 100, &x, &y));
        img_copy(picture, out);
        benchmark::ClobberMemory();
        img_destroy(&index);
    }
    per_iteration(state, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    fill_free(&fill);
    img_destroy(&out);
    img_destroy(&picture);
}
BENCHMARK(BM_aquarella_worst_frame_steps);

// The clouds' drawing at its largest: 32 clouds of the widest size, three
// puffs of five layers each, 480 filled ellipses.
void BM_clouds_draw_480_ellipses(benchmark::State& state)
{
    Image* sky = canvas_of(0x00CCFF);
    std::vector<Cloud*> clouds;
    srandom(5);
    for (int k = 0; k < 32; k++) {
        Cloud* cloud = cloudeli_new();
        cloud->image = sky;
        cloudeli_randomize(cloud);
        cloud->w = 30;
        cloud->h = 15;
        cloud->layers = 5;
        cloud->colour = 0xFFFFFF;
        clouds.push_back(cloud);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (Cloud* cloud : clouds) {
            const Cloud keep = *cloud;
            cloudeli_move(cloud);
            cloudeli_wrap(cloud);
            for (int32_t puff : {-1, 0, 1}) {
                Cloud drawn = *cloud;
                drawn.x += puff * cloud->w;
                drawn.y += puff ? cloud->h / 2 : 0;
                drawn.w = puff ? cloud->w / 2 : cloud->w;
                drawn.h = puff ? cloud->h / 2 : cloud->h;
                cloudeli_draw_layers(&drawn);
            }
            cloud->w = keep.w;
            cloud->h = keep.h;
        }
        benchmark::ClobberMemory();
    }
    per_iteration(state, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    for (Cloud*& cloud : clouds) cloudeli_free(&cloud);
    img_destroy(&sky);
}
BENCHMARK(BM_clouds_draw_480_ellipses);

}  // namespace
