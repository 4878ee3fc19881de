// Test helper: Samples made from values.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "audio/sample.h"

inline Sample* sample_of(std::initializer_list<int32_t> values)
{
    Sample* s = sample_new();
    for (int32_t v : values) sample_push(s, v);
    return s;
}

// n elements counting up from `from`.
inline Sample* counting_sample(int32_t n, int32_t from = 0)
{
    Sample* s = sample_new();
    sample_resize(s, n);
    for (int32_t i = 0; i < n; ++i) s->items[i] = from + i;
    return s;
}
