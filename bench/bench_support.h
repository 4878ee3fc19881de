// Shared by the benchmark programs: the reference figure and the headless
// demo they run scenes in.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Microseconds of one memcpy of a 256 x 256 frame (256 KiB), measured once
// per run: every figure is reported as a ratio to it.
double bench_memcpy_us();

// Starts the demo headless on the first call: no X server, no pacing.
void bench_start_demo();

// Frames presented since the demo started.
int64_t bench_frames_presented();

// Runs `scene` whole once per iteration in the headless demo. Reports the
// mean time of one presented frame (us_per_frame, and x_memcpy against
// bench_memcpy_us), the frames presented, and the worst of the frames the
// scene paces (worst_frame_us, worst_x_memcpy; none for unpaced scenes).
void bench_run_scene(benchmark::State& state, void (*scene)());
