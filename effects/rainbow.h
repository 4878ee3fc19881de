// RAINBOW: 1536 fully saturated colours in six segments of 256, starting at
// red (RAINBOW_TABLE), and the same circle as a Sample starting at green
// (rainbow_new, the driver's rainbow_ramp).
//
// Callers reduce their index modulo RAINBOW_SIZE before reading either one.
#pragma once

#include <array>
#include <cstdint>

struct Sample;

constexpr int32_t RAINBOW_SIZE = 1536;

extern const std::array<uint32_t, RAINBOW_SIZE> RAINBOW_TABLE;

// A Sample of RAINBOW_SIZE colours, element i = RAINBOW_TABLE[(i + 512) % 1536];
// null when the Sample cannot be made.
Sample* rainbow_new();
