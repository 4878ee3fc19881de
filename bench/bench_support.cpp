#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "driver/demo.h"

namespace {
int64_t frames_presented = 0;
void count_frame(const Image*, void*) { frames_presented++; }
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
