// Whole-image operations on a 256 x 256 frame, each beside the memory
// operation of the same 256 KiB measured in the same run: the ratio is the
// figure that matters on a shared, noisy machine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/img.h"

namespace {

constexpr size_t FRAME_BYTES = 256 * 256 * 4;

Image* frame_image()
{
    Image* image = img_new();
    img_resize(image, 256, 256);
    return image;
}

void BM_memcpy_256KiB(benchmark::State& state)
{
    std::vector<unsigned char> a(FRAME_BYTES, 1), b(FRAME_BYTES);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), FRAME_BYTES);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memcpy_256KiB);

void BM_memset_256KiB(benchmark::State& state)
{
    std::vector<unsigned char> a(FRAME_BYTES);
    for (auto _ : state) {
        std::memset(a.data(), 0x5A, FRAME_BYTES);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_256KiB);

void BM_img_copy(benchmark::State& state)
{
    Image* a = frame_image();
    Image* b = frame_image();
    for (auto _ : state) {
        img_copy(a, b);
        benchmark::DoNotOptimize(b->pixels);
        benchmark::ClobberMemory();
    }
    img_destroy(&a);
    img_destroy(&b);
}
BENCHMARK(BM_img_copy);

void BM_img_fill(benchmark::State& state)
{
    Image* a = frame_image();
    for (auto _ : state) {
        img_fill(a, 0x123456);
        benchmark::DoNotOptimize(a->pixels);
        benchmark::ClobberMemory();
    }
    img_destroy(&a);
}
BENCHMARK(BM_img_fill);

}  // namespace

BENCHMARK_MAIN();
