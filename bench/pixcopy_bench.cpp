// The frame into a zoomed window's transfer image: each pixel an N x N
// block, beside memcpy of the same output size (N^2 x 256 KiB) and of the
// frame itself, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "platform/pixcopy.h"

namespace {

void BM_pixcopy_scale(benchmark::State& state)
{
    const int32_t scale = static_cast<int32_t>(state.range(0));
    Image* frame = img_new();
    img_resize(frame, 256, 256);
    for (int32_t i = 0; i < 256 * 256; i++) frame->pixels[i] = static_cast<uint32_t>(i) * 2654435761u & 0xFFFFFF;
    PixelLayout layout;
    pixcopy_layout(&layout, 4, 0xFF0000, 0x00FF00, 0x0000FF, false);
    const size_t stride = static_cast<size_t>(256 * scale) * 4;
    std::vector<uint8_t> out(stride * static_cast<size_t>(256 * scale));
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pixcopy_frame(frame, &layout, scale, out.data(), stride);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    img_destroy(&frame);
    // The target: about N^2 x memcpy of 256 KiB.
    state.counters["x_floor"] = us / bench_floor_us();
    state.counters["x_n2_floor"] = us / bench_floor_us() / static_cast<double>(scale * scale);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

// memcpy of N^2 x 256 KiB: what the scale writes.
void BM_memcpy_scaled_size(benchmark::State& state)
{
    const size_t bytes = size_t{256} * 256 * 4 * static_cast<size_t>(state.range(0) * state.range(0));
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_pixcopy_scale)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_scaled_size)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
