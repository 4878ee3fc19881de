/*
 * Steps a deterministic generator: two words advance by fixed increments, each is folded with its
 * own shifted copy, and both join a running sum. Null generators and failed allocations are
 * reported.
 */
#include "base/random.h"

#include <cstdlib>

Diagnostics random_diagnostics = {"RANDOM error", false};

Random* random_new()
{
    Random* generator = static_cast<Random*>(std::calloc(1, sizeof(Random)));
    if (!generator) {
        diag_report(random_diagnostics);
        return nullptr;
    }
    generator->state_a = 0x12345678u;
    generator->state_b = 0x00008175u;
    generator->spare = 0xA5A5A5A5u;
    generator->value = 1;
    return generator;
}

uint32_t random_next(Random* generator)
{
    if (!generator) {
        diag_report(random_diagnostics);
        return 0;
    }
    generator->state_a += 1;
    // Touches only the upper half; the shift by 15 below carries those bits down.
    generator->state_b += 0x10000u;
    generator->state_a ^= generator->state_a >> 1;
    generator->state_b ^= generator->state_b >> 15;
    generator->value += generator->state_a + generator->state_b;
    return generator->value;
}
