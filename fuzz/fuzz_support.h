// Shared by the fuzz targets.
#pragma once

#include <cstdint>

#include "audio/sample.h"

// Reads every element of a Sample a reader returned, so that a buffer
// shorter than its count shows up under the sanitizer, then frees it.
inline void fuzz_touch_and_free(Sample*& sample)
{
    if (sample) {
        int64_t sum = 0;
        for (int32_t i = 0; i < sample->count; i++) sum += sample->items[i];
        if (sum == 0x7FFFFFFFFFFFLL) sample_clear(sample);
    }
    sample_free(&sample);
}
