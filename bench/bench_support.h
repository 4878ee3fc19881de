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
