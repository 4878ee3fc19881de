// RAINBOW: the constant hue circle and the driver's rotated copy of it.
//
// Six segments of 256, each ending on the colour the next begins with, so
// every pure hue appears twice in a row.
#include "effects/rainbow.h"

#include "audio/sample.h"

namespace {

constexpr std::array<uint32_t, RAINBOW_SIZE> build_rainbow()
{
    std::array<uint32_t, RAINBOW_SIZE> table{};
    for (uint32_t k = 0; k < 256; k++) {
        table[k] = 0xFF0000 + k * 0x100;           // red -> yellow
        table[256 + k] = 0xFFFF00 - k * 0x10000;   // yellow -> green
        table[512 + k] = 0x00FF00 + k;             // green -> cyan
        table[768 + k] = 0x00FFFF - k * 0x100;     // cyan -> blue
        table[1024 + k] = 0x0000FF + k * 0x10000;  // blue -> magenta
        table[1280 + k] = 0xFF00FF - k;            // magenta -> red
    }
    return table;
}

}  // namespace

constexpr std::array<uint32_t, RAINBOW_SIZE> RAINBOW_TABLE = build_rainbow();

Sample* rainbow_new()
{
    Sample* ramp = sample_new();
    if (!ramp) return nullptr;
    sample_resize(ramp, RAINBOW_SIZE);
    if (ramp->count != RAINBOW_SIZE) {
        sample_free(&ramp);
        return nullptr;
    }
    // Starts at green: three running values serve all six segments, the last
    // three as their complements against white.
    for (int32_t k = 0; k < 256; k++) {
        const int32_t rising_blue = 0x00FF00 + k;
        const int32_t falling_green = 0x00FFFF - 256 * k;
        const int32_t rising_red = 0x0000FF + 65536 * k;
        sample_set(ramp, k, rising_blue);
        sample_set(ramp, 256 + k, falling_green);
        sample_set(ramp, 512 + k, rising_red);
        sample_set(ramp, 768 + k, 0xFFFFFF - rising_blue);
        sample_set(ramp, 1024 + k, 0xFFFFFF - falling_green);
        sample_set(ramp, 1280 + k, 0xFFFFFF - rising_red);
    }
    return ramp;
}
