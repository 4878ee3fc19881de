// SINE: the shared sine table, 1024 angle units per turn, peak 32766.
//
// Sine of angle a: SINE_TABLE[a & SINE_MASK]; cosine: a quarter turn ahead,
// SINE_TABLE[(a + SINE_SIZE / 4) & SINE_MASK]. Scale a radius r with
// r * SINE_TABLE[...] >> 15. Constant data; no floating point at run time.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t SINE_SIZE = 1024;
constexpr int32_t SINE_MASK = SINE_SIZE - 1;

extern const std::array<int16_t, SINE_SIZE> SINE_TABLE;
