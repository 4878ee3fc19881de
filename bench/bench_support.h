// Shared by the benchmark programs: the reference figure and the headless
// demo they run scenes in.
#pragma once

#include "driver/frames.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "image/img.h"

// The floor: microseconds of one copy of a 256 x 256 frame (256 KiB) by a
// plain vector loop (32-byte loads and stores where the processor has
// them), measured once per run: every figure is reported as a ratio to it.
// Not glibc's memcpy, whose rep movsb runs 14 times slower on AMD Zen 3
// between page-aligned buffers.
double bench_floor_us();
// One copy of n bytes (a multiple of 128) by that loop.
void bench_floor_copy(const void* from, void* to, size_t n);

// The iterations' mean as a ratio to the floor (x_floor).
template <class Op> void bench_timed(benchmark::State& state, Op op);

// Runs start() with standard output on standard error, then puts it back.
// The demo prints its status lines (the sound device's `Sound:` lines) on
// standard output, where the report goes (--benchmark_format=json).
template <class Start> void bench_status_to_stderr(Start start);
int bench_stdout_to_stderr();      // returns what bench_stdout_back takes
void bench_stdout_back(int saved);

// Starts the demo headless on the first call: no X server, no pacing.
void bench_start_demo();

// Frames presented since the demo started.
int64_t bench_frames_presented();
// Called with every presented frame from now on (null: none).
void bench_set_frame_hook(std::function<void(const Image*)> hook);

// Runs `scene` whole once per iteration in the headless demo. Reports the
// mean time of one presented frame (us_per_frame, and x_floor against
// bench_floor_us), the frames presented, and the worst of the frames the
// scene paces (worst_frame_us, worst_x_floor; none for unpaced scenes).
void bench_run_scene(benchmark::State& state, Frames (*scene)());
// Steps one scene of the scene table to its end, as the schedule plays it.
void bench_play(Frames (*scene)());


#include <chrono>

template <class Op> void bench_timed(benchmark::State& state, Op op)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) op();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.counters["x_floor"] = us / static_cast<double>(state.iterations()) / bench_floor_us();
}

template <class Start> void bench_status_to_stderr(Start start)
{
    const int saved = bench_stdout_to_stderr();
    start();
    bench_stdout_back(saved);
}
