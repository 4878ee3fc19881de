// RANDOM: the system's own small deterministic generator.
//
// Each user owns one and seeds it by writing state_a right after creation, so
// its sequence is repeatable and independent of libc's rand()/random().
#pragma once

#include <cstdint>

#include "base/diag.h"

struct Random {
    uint32_t state_a;   // 0x12345678 at creation; the word users overwrite
    uint32_t state_b;   // 0x00008175 at creation
    uint32_t spare;     // 0xA5A5A5A5, takes no part in the step
    uint32_t value;     // running sum, the last value returned; 1 at creation
};

extern Diagnostics random_diagnostics;   // "RANDOM error"

Random* random_new();
uint32_t random_next(Random* generator);
