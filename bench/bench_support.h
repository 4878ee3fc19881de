// Shared by the benchmark programs: the reference figure and the headless
// demo they run scenes in.
#pragma once

#include <cstdint>

// Microseconds of one memcpy of a 256 x 256 frame (256 KiB), measured once
// per run: every figure is reported as a ratio to it.
double bench_memcpy_us();

// Starts the demo headless on the first call: no X server, no pacing.
void bench_start_demo();

// Frames presented since the demo started.
int64_t bench_frames_presented();
